/*
 * Assembles the engine objects that draw a marker and converts points between world and device
 * space. A mesh over the caller's vertex buffer and a material created under an owner entity come
 * together in drawMarker, which hands both to a new renderer component. The vertex format given to
 * the mesh has to match the buffer's layout. No state is kept between calls.
 */
#include <renderer/lumora/MarkerGeometry.h>

#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>

#include <glm/glm.hpp>

#include <cmath>

namespace tvk::lumora {

OxGpu::VertexOptions positionVertexFormat()
{
    OxGpu::VertexOptions format;
    // The stride of 12 bytes is three 4-byte floats, so the third vertex starts at byte 24.
    format.buffers = {{0, 12, OxGpu::VertexRate::Vertex}};
    format.attributes = {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0}};
    return format;
}

std::unique_ptr<Lumora::Mesh> createMarkerMesh(const std::string& name, Lumora::Buffer* vertexBuffer,
                                               const OxGpu::VertexOptions& format)
{
    auto mesh = std::make_unique<Lumora::Mesh>();
    mesh->objectName = name;
    mesh->vertexBuffers = std::vector<Lumora::Buffer*>{vertexBuffer};
    mesh->vertexFormat = format;
    return mesh;
}

Lumora::Material* createMarkerMaterial(Lumora::Entity& owner, const std::string& shaderPair)
{
    auto* program = createShaderPair(owner, shaderPair);
    auto* material = owner.createChild<Lumora::Material>();
    material->shaderProgram = program;
    return material;
}

Lumora::MeshRenderer* drawMarker(Lumora::Entity& entity, Lumora::Mesh* mesh, Lumora::Material* material,
                                 const Lumora::RenderStateSet& states)
{
    auto* renderer = entity.createComponent<Lumora::MeshRenderer>();
    // Off before the mesh arrives: the flag itself is not watched.
    renderer->triangleParsingEnabled = false;
    renderer->renderStates = states;
    renderer->mesh = mesh;
    renderer->material = material;
    return renderer;
}

glm::vec3 deviceToWorld(const glm::mat4& inverseViewProjection, const glm::vec3& devicePoint)
{
    glm::vec4 point = inverseViewProjection * glm::vec4(devicePoint, 1.0f);
    if (std::isnan(point.w))
        point.w = 1.0f;
    // The perspective divide turns (2, 4, 6, 2) into (1, 2, 3).
    return glm::vec3(point) / point.w;
}

glm::vec3 focusPoint(const Lumora::StereoCamera& camera)
{
    // From (0, 0, 5) looking along (0, 0, -1) with distance 5, this gives the origin; the distance
    // holds only for a unit-length direction.
    return camera.position.get() + camera.viewDirection.get() * camera.convergenceDistance.get();
}

float focusPlaneDepth(const Lumora::StereoCamera& camera)
{
    // Applied right to left: world to view, then to clip space, whose z needs the divide by w
    // below.
    const glm::vec4 clip = camera.lens()->centerProjectionMatrix.get() * camera.centerViewMatrix.get() *
                           glm::vec4(focusPoint(camera), 1.0f);
    return clip.z / clip.w;
}

} // namespace tvk::lumora
