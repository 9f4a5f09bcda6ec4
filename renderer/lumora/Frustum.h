#pragma once

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <glm/mat4x4.hpp>
#include <glm/vec4.hpp>

#include <memory>

namespace Lumora {
class Buffer;
class Camera;
class Mesh;
class MeshRenderer;
} // namespace Lumora

namespace tvk::lumora {

// One eye's viewing volume seen from above: a slice through it at device height 0.5, from just
// in front of the near plane to the far plane, as outlines and as a tinted fill, plus the eye's
// line of sight to the convergence point. Positions are world positions; the shaders project
// them with the top-view camera's view-projection block.
class Frustum : public Lumora::Entity
{
public:
    Frustum();
    ~Frustum() override;

    OxBindings::Property<bool> visible{true};
    // The top-view camera whose projection x view the shaders get.
    OxBindings::Property<Lumora::Camera*> camera{nullptr};
    // The eye's view and projection (depth 0..1) and its convergence distance.
    OxBindings::Property<glm::mat4> viewMatrix{glm::mat4(1.0f)};
    OxBindings::Property<glm::mat4> projectionMatrix{glm::mat4(1.0f)};
    OxBindings::Property<float> convergenceDistance{0.0f};
    OxBindings::Property<glm::vec4> color{glm::vec4(0.0f)};

    Lumora::Buffer* linesVertexBuffer() const { return m_linesBuffer; }
    Lumora::Buffer* trianglesVertexBuffer() const { return m_trianglesBuffer; }
    Lumora::Buffer* colorBlock() const { return m_colorBlock; }
    Lumora::Buffer* viewProjectionBlock() const { return m_viewProjectionBlock; }
    Lumora::MeshRenderer* linesRenderer() const { return m_linesRenderer; }
    Lumora::MeshRenderer* trianglesRenderer() const { return m_trianglesRenderer; }

private:
    void updateGeometry();
    void refreshViewProjection();
    void connectCamera(Lumora::Camera* topViewCamera);

    Lumora::Buffer* m_viewProjectionBlock = nullptr;
    Lumora::Buffer* m_linesBuffer = nullptr;
    Lumora::Buffer* m_trianglesBuffer = nullptr;
    Lumora::Buffer* m_colorBlock = nullptr;
    std::unique_ptr<Lumora::Mesh> m_linesMesh;
    std::unique_ptr<Lumora::Mesh> m_trianglesMesh;
    Lumora::MeshRenderer* m_linesRenderer = nullptr;
    Lumora::MeshRenderer* m_trianglesRenderer = nullptr;
    OxBindings::ScopedConnection m_cameraViewConnection;
    OxBindings::ScopedConnection m_cameraProjectionConnection;
};

} // namespace tvk::lumora
