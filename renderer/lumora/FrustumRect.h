#pragma once

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>

#include <glm/vec4.hpp>

#include <memory>

namespace Lumora {
class Buffer;
class Mesh;
class MeshRenderer;
} // namespace Lumora

namespace tvk::lumora {

// The backdrop of the frustum view: a full-view quad blended over the scene, with a border.
class FrustumRect : public Lumora::Entity
{
public:
    // The parameter block as its shader reads it.
    struct Parameters
    {
        glm::vec4 fillColor;
        glm::vec4 borderColor;
        float borderWidth;
        float reserved[3];
    };
    static_assert(sizeof(Parameters) == 48, "uploaded as it lies in memory");

    FrustumRect();
    ~FrustumRect() override;

    OxBindings::Property<bool> visible{true};
    OxBindings::Property<glm::vec4> fillColor{glm::vec4(0.0f, 0.0f, 0.0f, 0.5f)};
    OxBindings::Property<glm::vec4> borderColor{glm::vec4(1.0f)};
    OxBindings::Property<float> borderWidth{2.0f};

    Lumora::Buffer* parameterBlock() const { return m_parameterBlock; }
    Lumora::Buffer* vertexBuffer() const { return m_vertexBuffer; }
    Lumora::MeshRenderer* meshRenderer() const { return m_renderer; }

private:
    void uploadParameters();

    Lumora::Buffer* m_parameterBlock = nullptr;
    Lumora::Buffer* m_vertexBuffer = nullptr;
    std::unique_ptr<Lumora::Mesh> m_mesh;
    Lumora::MeshRenderer* m_renderer = nullptr;
};

} // namespace tvk::lumora
