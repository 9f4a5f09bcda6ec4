#pragma once

#include <Lumora/gui/RenderStateSet.h>
#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxUtils/ByteArray.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <cstring>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

namespace Lumora {
class Buffer;
class Entity;
class Material;
class Mesh;
class MeshRenderer;
class StereoCamera;
} // namespace Lumora

// Pieces every scene marker of the presenter builds the same way.
namespace tvk::lumora {

// One vertex buffer of tightly packed positions (three floats) at location 0.
OxGpu::VertexOptions positionVertexFormat();

// A mesh over one vertex buffer; the caller owns it and the buffer.
std::unique_ptr<Lumora::Mesh> createMarkerMesh(const std::string& name, Lumora::Buffer* vertexBuffer,
                                               const OxGpu::VertexOptions& format);
// A material, object child of `owner`, whose program is the shader pair of that name (also a child).
Lumora::Material* createMarkerMaterial(Lumora::Entity& owner, const std::string& shaderPair);
// Draws the mesh with the material from a new mesh renderer of the entity. Markers take no part
// in picking or in the scene's extent, so the renderer offers no triangles.
Lumora::MeshRenderer* drawMarker(Lumora::Entity& entity, Lumora::Mesh* mesh, Lumora::Material* material,
                                 const Lumora::RenderStateSet& states = Lumora::RenderStateSet());

// The world point of a normalized-device point; a w that is not a number counts as 1.
glm::vec3 deviceToWorld(const glm::mat4& inverseViewProjection, const glm::vec3& devicePoint);

// The convergence point of the camera: position + view direction x convergence distance.
glm::vec3 focusPoint(const Lumora::StereoCamera& camera);
// Its normalized-device depth under the camera's centre projection x centre view.
float focusPlaneDepth(const Lumora::StereoCamera& camera);

// The bytes of a value or of a list of values as they lie in memory, for uniform and vertex data.
template <typename T> OxUtils::ByteArray toBytes(const T& value)
{
    static_assert(std::is_trivially_copyable_v<T>, "uploaded as it lies in memory");
    OxUtils::ByteArray bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

template <typename T> OxUtils::ByteArray toBytes(const std::vector<T>& values)
{
    static_assert(std::is_trivially_copyable_v<T>, "uploaded as it lies in memory");
    OxUtils::ByteArray bytes(values.size() * sizeof(T));
    if (!bytes.empty())
        std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

} // namespace tvk::lumora
