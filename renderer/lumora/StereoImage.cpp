/*
 * Builds an entity that shows a stereo picture on a single quad: shader program, material, mesh
 * and renderer component are made once in the constructor. Two callbacks then drive it. A change
 * of path loads the file into the texture, and each request for uniform data computes a fresh
 * placement from the current properties, window size and texture status. Property changes
 * therefore need no handler to reach the shaders.
 */
#include <renderer/lumora/StereoImage.h>

#include <renderer/lumora/ComputeFitScale.h>
#include <renderer/lumora/LumoraWindow.h>
#include <renderer/lumora/MarkerGeometry.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/PresetBuffer.h>
#include <Lumora/gui/SpirVShaderProgram.h>
#include <Lumora/gui/Texture2D.h>

#include <array>
#include <cstddef>

namespace tvk::lumora {

namespace {

// The layout must match quadVertexFormat(): two pairs of 32-bit floats, so a stride of 16 bytes
// with the picture coordinate at offset 8.
struct QuadVertex
{
    glm::vec2 position;
    glm::vec2 pictureCoordinate;
};

// Drawn as a strip: bottom left, top left, bottom right, top right.
constexpr std::array<QuadVertex, 4> quadVertices{{
    {{-1.0f, -1.0f}, {0.0f, 0.0f}},
    {{-1.0f, 1.0f}, {0.0f, 1.0f}},
    {{1.0f, -1.0f}, {1.0f, 0.0f}},
    {{1.0f, 1.0f}, {1.0f, 1.0f}},
}};

OxGpu::VertexOptions quadVertexFormat()
{
    OxGpu::VertexOptions format;
    format.buffers = {{0, sizeof(QuadVertex), OxGpu::VertexRate::Vertex}};
    format.attributes = {{0, 0, OxGpu::Format::R32G32_SFLOAT, 0},
                         {1, 0, OxGpu::Format::R32G32_SFLOAT, offsetof(QuadVertex, pictureCoordinate)}};
    return format;
}

} // namespace

StereoImage::StereoImage(const uint32_t& layerMask, LumoraWindow* window) : m_window(window)
{
    objectName = "Stereo Image Entity";
    // The parameter hides the member of the same name, hence `this->`.
    this->layerMask = layerMask;

    auto* program = createShaderPair(*this, "stereoimage");
    m_material = createChild<Lumora::Material>();
    m_material->objectName = "Stereo Image Material";
    m_material->shaderProgram = program;
    auto* placementBuffer = createChild<Lumora::UniformPresetBuffer>();
    // Just the size is set here; the bytes come from the uniform data callback installed at the
    // end of the constructor.
    placementBuffer->size = sizeof(PicturePlacement);
    m_material->setUBO(3, 0, placementBuffer, 0);

    auto* mesh = createChild<Lumora::Mesh>();
    mesh->objectName = "Stereo Image Mesh";
    mesh->vertexFormat = quadVertexFormat();
    auto* vertexBuffer = mesh->createChild<Lumora::VertexPresetBuffer>();
    vertexBuffer->data = toBytes(quadVertices);
    mesh->vertexBuffers = std::vector<Lumora::Buffer*>{vertexBuffer};

    m_meshRenderer = createComponent<Lumora::MeshRenderer>();
    m_meshRenderer->mesh = mesh;
    m_meshRenderer->material = m_material;

    // Connected once the material exists, because loadTexture() binds the texture into it.
    path.valueChanged().connect([this](const std::filesystem::path& file) { loadTexture(file); });
    m_material->setUBODataCallback([this](uint32_t, uint32_t) { return toBytes(placement()); });
}

StereoImage::~StereoImage() = default;

PicturePlacement StereoImage::placement() const
{
    PicturePlacement block;
    // Without a picture, after a failed one too, the quad shrinks to nothing and the background
    // shows: the texture then holds no picture to sample.
    block.fitScale = glm::vec2(0.0f);
    if (m_texture && m_texture->status.get() == Lumora::Texture::Status::Loaded) {
        // The fit uses the size of one eye's half: a 3840x1080 side-by-side picture counts as
        // 1920x1080. With stretch it keeps its full width of 3840. Top-bottom halves the height
        // whether stretch is set or not.
        const float xf = sideBySide.get() && !stretch.get() ? 0.5f : 1.0f;
        const float yf = topBottom.get() ? 0.5f : 1.0f;
        block.fitScale =
            computeFitScale(float(m_window->width()), float(m_window->height()),
                            float(m_texture->width.get()) * xf, float(m_texture->height.get()) * yf);
    }
    block.flipEyes = flipped.get() ? 1u : 0u;
    // The two flags are different bits, so adding them equals combining them: both set gives
    // 65537.
    block.layoutBits = (topBottom.get() ? PicturePlacement::topBottom : 0u) +
                       (sideBySide.get() ? PicturePlacement::sideBySide : 0u);
    block.translation = translation.get();
    block.zoom = zoom.get();
    return block;
}

void StereoImage::loadTexture(const std::filesystem::path& file)
{
    // Made on the first path and reused for later ones, so the binding at set 2, binding 2 is made
    // once.
    if (!m_texture) {
        m_texture = createChild<Lumora::Texture2D>();
        m_texture->objectName = "Stereo Image Texture";
        m_material->setTexture(2, 2, m_texture);
    }
    m_texture->setPath(file.string());
    // A failed load keeps the previous ratio. The status is read straight after setPath(), so a
    // load that finished later would not update it.
    if (m_texture->status.get() == Lumora::Texture::Status::Loaded)
        aspectRatio = float(m_texture->width.get()) / float(m_texture->height.get());
}

} // namespace tvk::lumora
