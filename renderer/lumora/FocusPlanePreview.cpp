/*
 * Draws a quad on the focus plane, rebuilt when the tracker reports a change of the followed
 * camera and when the preview is shown again. The corners are chosen in device coordinates and
 * taken back to world space, so the quad keeps its place in the view while the camera moves.
 */
#include <renderer/lumora/FocusPlanePreview.h>

#include <renderer/lumora/MarkerGeometry.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>
#include <Lumora/gui/StereoCamera.h>

#include <glm/glm.hpp>

#include <vector>

namespace tvk::lumora {

FocusPlanePreview::FocusPlanePreview()
{
    m_vertexBuffer = createChild<Lumora::VertexPresetBuffer>();
    // Six positions of 12 bytes, the two triangles written by updateGeometry.
    m_vertexBuffer->size = 72;
    m_mesh = createMarkerMesh("FocusPlanePreviewMesh", m_vertexBuffer, positionVertexFormat());
    m_renderer = drawMarker(*this, m_mesh.get(), createMarkerMaterial(*this, "focus_plane"));

    visible.valueChanged().connect([this](const bool& shown) {
        m_renderer->mesh = shown ? m_mesh.get() : nullptr;
        if (shown)
            updateGeometry();
    });
    camera.valueChanged().connect(
        [this](Lumora::StereoCamera* const& stereoCamera) { m_focusPlane.follow(stereoCamera); });
}

FocusPlanePreview::~FocusPlanePreview()
{
    // The renderer outlives the mesh (components go with the entity base).
    m_renderer->mesh = nullptr;
}

void FocusPlanePreview::updateGeometry()
{
    const Lumora::StereoCamera* stereoCamera = camera.get();
    if (!stereoCamera)
        return;
    const float depth = focusPlaneDepth(*stereoCamera);
    const glm::mat4 inverseViewProjection = glm::inverse(stereoCamera->lens()->centerProjectionMatrix.get() *
                                                         stereoCamera->centerViewMatrix.get());
    // Device x and y run from -1 to 1, so corners at 0.5 either way cover the middle half.
    const glm::vec3 a = deviceToWorld(inverseViewProjection, {-0.5f, 0.5f, depth});
    const glm::vec3 b = deviceToWorld(inverseViewProjection, {0.5f, 0.5f, depth});
    const glm::vec3 c = deviceToWorld(inverseViewProjection, {0.5f, -0.5f, depth});
    const glm::vec3 d = deviceToWorld(inverseViewProjection, {-0.5f, -0.5f, depth});
    // The triangles a d c and c b a share the diagonal from a to c and run the same way round.
    m_vertexBuffer->data = toBytes(std::vector<glm::vec3>{a, d, c, c, b, a});
}

} // namespace tvk::lumora
