/*
 * Draws a quad over the whole view whose fill, border colour and border width come from one
 * uniform block. The quad's vertices are written once in the constructor; later changes of the
 * colour and width properties rewrite the whole block through `uploadParameters`, and `visible`
 * attaches or detaches the mesh.
 */
#include <renderer/lumora/FrustumRect.h>

#include <renderer/lumora/MarkerGeometry.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>

#include <glm/vec3.hpp>

#include <vector>

namespace tvk::lumora {

namespace {

// Blends the quad over what the scene drew: source alpha against one minus source alpha.
Lumora::RenderStateSet blendedStates()
{
    OxGpu::RenderTargetOptions target;
    target.format = OxGpu::Format::UNDEFINED;
    target.writeMask = 0xF;
    target.blending.blendingEnabled = true;
    target.blending.color = {OxGpu::BlendOperation::Add, OxGpu::BlendFactor::SrcAlpha,
                             OxGpu::BlendFactor::OneMinusSrcAlpha};
    // Alpha goes through the same formula as colour: a quad alpha of 0.5 over a stored alpha of 1
    // leaves 0.5 x 0.5 + 1 x 0.5 = 0.75.
    target.blending.alpha = target.blending.color;
    Lumora::RenderStateSet states;
    states.setColorBlendState(Lumora::ColorBlendState({{target}}));
    return states;
}

} // namespace

FrustumRect::FrustumRect()
{
    m_parameterBlock = createChild<Lumora::UniformPresetBuffer>();
    m_parameterBlock->size = 48;
    m_vertexBuffer = createChild<Lumora::VertexPresetBuffer>();
    m_vertexBuffer->size = 72;
    // Two triangles that span -1 to 1 on both axes, the full device range; six vec3 of 12 bytes
    // make the 72 above.
    m_vertexBuffer->data = toBytes(std::vector<glm::vec3>{{-1.0f, 1.0f, 0.0f},
                                                          {-1.0f, -1.0f, 0.0f},
                                                          {1.0f, -1.0f, 0.0f},
                                                          {1.0f, -1.0f, 0.0f},
                                                          {1.0f, 1.0f, 0.0f},
                                                          {-1.0f, 1.0f, 0.0f}});

    m_mesh = createMarkerMesh("FrustumRect", m_vertexBuffer, positionVertexFormat());
    auto* material = createMarkerMaterial(*this, "frustum_rect");
    material->setUBO(3, 0, m_parameterBlock, 0);
    m_renderer = drawMarker(*this, m_mesh.get(), material, blendedStates());

    visible.valueChanged().connect(
        [this](const bool& shown) { m_renderer->mesh = shown ? m_mesh.get() : nullptr; });
    fillColor.valueChanged().connect([this](const glm::vec4&) { uploadParameters(); });
    borderColor.valueChanged().connect([this](const glm::vec4&) { uploadParameters(); });
    borderWidth.valueChanged().connect([this](const float&) { uploadParameters(); });
    // The properties' defaults are set by their initialisers before the handlers are connected, so
    // without this call the block would stay unwritten until a property changed.
    uploadParameters();
}

FrustumRect::~FrustumRect()
{
    // The renderer outlives the mesh (components go with the entity base).
    m_renderer->mesh = nullptr;
}

void FrustumRect::uploadParameters()
{
    // The empty braces zero the padding that brings the block to 48 bytes.
    m_parameterBlock->data = toBytes(Parameters{fillColor.get(), borderColor.get(), borderWidth.get(), {}});
}

} // namespace tvk::lumora
