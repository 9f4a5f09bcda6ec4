#include <renderer/lumora/FocusPlanePreview.h>

#include <renderer/lumora/MarkerGeometry.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/StereoCamera.h>

#include <glm/glm.hpp>

#include <vector>

namespace tvk::lumora {

FocusPlanePreview::FocusPlanePreview()
{
    m_vertexBuffer = createChild<Lumora::VertexPresetBuffer>();
    m_vertexBuffer->size = 72;
    m_mesh = std::make_unique<Lumora::Mesh>();
    m_mesh->objectName = "FocusPlanePreviewMesh";
    m_mesh->vertexBuffers = std::vector<Lumora::Buffer*>{m_vertexBuffer};
    m_mesh->vertexFormat = positionVertexFormat();
    auto* program = createShaderPair(*this, "focus_plane");
    auto* material = createChild<Lumora::Material>();
    material->shaderProgram = program;
    m_renderer = createComponent<Lumora::MeshRenderer>();
    m_renderer->mesh = m_mesh.get();
    m_renderer->material = material;
    m_renderer->triangleParsingEnabled = false;

    visible.valueChanged().connect([this](const bool& shown) {
        m_renderer->mesh = shown ? m_mesh.get() : nullptr;
        if (shown)
            updateGeometry();
    });
    camera.valueChanged().connect(
        [this](Lumora::StereoCamera* const& stereoCamera) { connectCamera(stereoCamera); });
}

FocusPlanePreview::~FocusPlanePreview()
{
    // The renderer outlives the mesh (components go with the entity base).
    m_renderer->mesh = nullptr;
}

void FocusPlanePreview::connectCamera(Lumora::StereoCamera* stereoCamera)
{
    m_projectionConnection = OxBindings::ConnectionHandle();
    m_viewConnection = OxBindings::ConnectionHandle();
    m_convergenceConnection = OxBindings::ConnectionHandle();
    if (!stereoCamera)
        return;
    m_projectionConnection = stereoCamera->lens()->centerProjectionMatrix.valueChanged().connect(
        [this](const glm::mat4&) { updateGeometry(); });
    m_viewConnection =
        stereoCamera->centerViewMatrix.valueChanged().connect([this](const glm::mat4&) { updateGeometry(); });
    m_convergenceConnection =
        stereoCamera->convergenceDistance.valueChanged().connect([this](const float&) { updateGeometry(); });
}

void FocusPlanePreview::updateGeometry()
{
    const Lumora::StereoCamera* stereoCamera = camera.get();
    if (!stereoCamera)
        return;
    const glm::vec3 focus = stereoCamera->position.get() +
                            stereoCamera->viewDirection.get() * stereoCamera->convergenceDistance.get();
    const glm::mat4 viewProjection =
        stereoCamera->lens()->centerProjectionMatrix.get() * stereoCamera->centerViewMatrix.get();
    const glm::vec4 clip = viewProjection * glm::vec4(focus, 1.0f);
    const float depth = clip.z / clip.w;
    const glm::mat4 inverseViewProjection = glm::inverse(viewProjection);
    const glm::vec3 a = deviceToWorld(inverseViewProjection, {-0.5f, 0.5f, depth});
    const glm::vec3 b = deviceToWorld(inverseViewProjection, {0.5f, 0.5f, depth});
    const glm::vec3 c = deviceToWorld(inverseViewProjection, {0.5f, -0.5f, depth});
    const glm::vec3 d = deviceToWorld(inverseViewProjection, {-0.5f, -0.5f, depth});
    m_vertexBuffer->data = toBytes(std::vector<glm::vec3>{a, d, c, c, b, a});
}

} // namespace tvk::lumora
