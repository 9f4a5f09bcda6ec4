/*
 * Turns an eye's view matrix, projection matrix and convergence distance into world-space lines
 * and triangles, and draws them as seen by a second, top-view camera. A change of any of the three
 * inputs rebuilds the vertex data; a change of the top-view camera's own matrices rewrites only
 * the view-projection block that the lines and the fill share. The constructor connects these
 * handlers but computes no geometry, so the vertex buffers get their data with the first input
 * change.
 */
#include <renderer/lumora/Frustum.h>

#include <renderer/lumora/MarkerGeometry.h>

#include <Lumora/gui/Camera.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>

#include <glm/glm.hpp>

#include <vector>

namespace tvk::lumora {

namespace {

Lumora::RenderStateSet lineStates()
{
    // A line list takes vertices in pairs, which is why `updateGeometry` repeats corners instead
    // of chaining them.
    Lumora::RenderStateSetOptions options;
    options.primitiveRasterizerState.topology = OxGpu::PrimitiveTopology::LineList;
    options.primitiveRasterizerState.lineWidth = 2.0f;
    return Lumora::RenderStateSet(options);
}

} // namespace

Frustum::Frustum()
{
    m_viewProjectionBlock = createChild<Lumora::UniformPresetBuffer>();
    m_viewProjectionBlock->size = 64;

    m_linesBuffer = createChild<Lumora::VertexPresetBuffer>();
    // Twelve positions of 12 bytes, the six segments that `updateGeometry` writes; the size has to
    // follow if a segment is added.
    m_linesBuffer->size = 144;
    m_linesMesh = createMarkerMesh("FrustumLines", m_linesBuffer, positionVertexFormat());
    auto* linesMaterial = createMarkerMaterial(*this, "frustum_lines");
    linesMaterial->setUBO(4, 0, m_viewProjectionBlock, 0);
    m_linesRenderer = drawMarker(*this, m_linesMesh.get(), linesMaterial, lineStates());

    m_trianglesBuffer = createChild<Lumora::VertexPresetBuffer>();
    // Six positions of 12 bytes: two triangles with no index buffer.
    m_trianglesBuffer->size = 72;
    m_trianglesMesh = createMarkerMesh("FrustumTriangles", m_trianglesBuffer, positionVertexFormat());
    auto* trianglesMaterial = createMarkerMaterial(*this, "frustum_tris");
    m_colorBlock = createChild<Lumora::UniformPresetBuffer>();
    m_colorBlock->size = 16;
    trianglesMaterial->setUBO(3, 0, m_colorBlock, 0);
    trianglesMaterial->setUBO(4, 0, m_viewProjectionBlock, 0);
    m_trianglesRenderer = drawMarker(*this, m_trianglesMesh.get(), trianglesMaterial);

    // Hiding takes the meshes off the renderers and leaves buffers and connections alone, so the
    // geometry keeps following its inputs and is current when shown again.
    visible.valueChanged().connect([this](const bool& shown) {
        m_linesRenderer->mesh = shown ? m_linesMesh.get() : nullptr;
        m_trianglesRenderer->mesh = shown ? m_trianglesMesh.get() : nullptr;
    });
    camera.valueChanged().connect(
        [this](Lumora::Camera* const& topViewCamera) { connectCamera(topViewCamera); });
    viewMatrix.valueChanged().connect([this](const glm::mat4&) { updateGeometry(); });
    projectionMatrix.valueChanged().connect([this](const glm::mat4&) { updateGeometry(); });
    convergenceDistance.valueChanged().connect([this](const float&) { updateGeometry(); });
    color.valueChanged().connect([this](const glm::vec4& tint) { m_colorBlock->data = toBytes(tint); });
}

Frustum::~Frustum()
{
    // The renderers outlive the meshes (components go with the entity base).
    m_linesRenderer->mesh = nullptr;
    m_trianglesRenderer->mesh = nullptr;
}

void Frustum::connectCamera(Lumora::Camera* topViewCamera)
{
    // Both old subscriptions are replaced before the null check, so a null camera leaves none
    // held. Connecting uploads nothing: the block is written at the next matrix change or geometry
    // update.
    m_cameraViewConnection = OxBindings::ConnectionHandle();
    m_cameraProjectionConnection = OxBindings::ConnectionHandle();
    if (!topViewCamera)
        return;
    m_cameraViewConnection = topViewCamera->viewMatrix.valueChanged().connect(
        [this](const glm::mat4&) { refreshViewProjection(); });
    m_cameraProjectionConnection = topViewCamera->lens()->projectionMatrix.valueChanged().connect(
        [this](const glm::mat4&) { refreshViewProjection(); });
}

void Frustum::updateGeometry()
{
    // The inverse view matrix takes the eye-space origin to the eye's world position and the -z
    // axis to its line of sight.
    const glm::mat4 inverseView = glm::inverse(viewMatrix.get());
    const glm::vec3 eye = glm::vec3(inverseView * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f));
    const glm::vec3 forward = glm::normalize(glm::vec3(inverseView * glm::vec4(0.0f, 0.0f, -1.0f, 0.0f)));
    const glm::vec3 convergencePoint = eye + forward * convergenceDistance.get();

    const glm::mat4 viewProjection = projectionMatrix.get() * viewMatrix.get();
    const glm::vec4 clip = viewProjection * glm::vec4(convergencePoint, 1.0f);
    // The divide by w gives the device depth of the convergence point, so the cross line at that
    // depth meets the sight line's plane.
    const float convergenceDepth = clip.z / clip.w;

    const glm::mat4 inverseViewProjection = glm::inverse(viewProjection);
    // With depth running 0..1, -1 lies before the near plane: near 0.1 and far 100 put it about
    // 0.05 from the eye.
    const glm::vec3 w0 = deviceToWorld(inverseViewProjection, {-1.0f, 0.5f, -1.0f});
    const glm::vec3 w1 = deviceToWorld(inverseViewProjection, {1.0f, 0.5f, -1.0f});
    const glm::vec3 w2 = deviceToWorld(inverseViewProjection, {-1.0f, 0.5f, convergenceDepth});
    const glm::vec3 w3 = deviceToWorld(inverseViewProjection, {1.0f, 0.5f, convergenceDepth});
    const glm::vec3 w4 = deviceToWorld(inverseViewProjection, {-1.0f, 0.5f, 1.0f});
    const glm::vec3 w5 = deviceToWorld(inverseViewProjection, {1.0f, 0.5f, 1.0f});

    // In pairs: the front edge, the edge at convergence depth, the far edge, the two sides, then
    // the sight line.
    m_linesBuffer->data =
        toBytes(std::vector<glm::vec3>{w0, w1, w2, w3, w4, w5, w0, w4, w1, w5, eye, convergencePoint});
    m_trianglesBuffer->data = toBytes(std::vector<glm::vec3>{w0, w1, w4, w4, w1, w5});
    refreshViewProjection();
}

void Frustum::refreshViewProjection()
{
    if (Lumora::Camera* topViewCamera = camera.get())
        m_viewProjectionBlock->data =
            toBytes(topViewCamera->lens()->projectionMatrix.get() * topViewCamera->viewMatrix.get());
}

} // namespace tvk::lumora
