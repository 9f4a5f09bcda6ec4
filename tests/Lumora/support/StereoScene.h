#pragma once

#include <Lumora/gui/AspectEngine.h>
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/RenderAspect.h>
#include <Lumora/gui/render/SamplesCount.h>
#include <Lumora/gui/render/algorithm/building_blocks/CaptureRecorder.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <glm/mat4x4.hpp>
#include <glm/vec3.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace LumoraTest {

// Two triangles filling the view exactly; clip y grows downwards, so the first covers its
// bottom-left half and the second its top-right half. (On lavapipe the usual oversized
// full-screen triangle, clipped at the view's edges, reaches view 0 of a multiview pass only.)
inline const std::vector<glm::vec3> fullView{{-1, -1, 0.5f}, {-1, 1, 0.5f}, {1, 1, 0.5f},
                                             {1, 1, 0.5f},   {1, -1, 0.5f}, {-1, -1, 0.5f}};
// The top-left quarter of the view.
inline const std::vector<glm::vec3> topLeftQuarter{{-1, -1, 0.5f}, {-1, 0, 0.5f}, {0, 0, 0.5f},
                                                   {0, 0, 0.5f},   {0, -1, 0.5f}, {-1, -1, 0.5f}};
// What "view_color.frag" paints into each eye, and the algorithm's default clear colour.
constexpr std::array<uint8_t, 4> leftEyeRed{255, 0, 0, 255};
constexpr std::array<uint8_t, 4> rightEyeBlue{0, 0, 255, 255};
constexpr std::array<uint8_t, 4> clearGrey{51, 51, 51, 255};

// RGBA8 pixels read back from a render target, its layers side by side.
class Capture
{
public:
    Capture() = default;
    // `rows` holds `height` rows of `rowPitch` bytes.
    Capture(uint32_t layerWidth, uint32_t layers, uint32_t height, const uint8_t* rows, uint64_t rowPitch);

    uint32_t layerWidth() const { return m_layerWidth; }
    uint32_t width() const { return m_width; }
    uint32_t height() const { return m_height; }
    bool empty() const { return m_pixels.empty(); }
    std::array<uint8_t, 4> pixel(uint32_t x, uint32_t y) const;
    // Writes <name>.png into the working directory and says where.
    void save(const std::string& name) const;

private:
    uint32_t m_layerWidth{0};
    uint32_t m_width{0};
    uint32_t m_height{0};
    std::vector<uint8_t> m_pixels;
};

struct ExpectedPixel
{
    uint32_t x;
    uint32_t y;
    std::array<uint8_t, 4> rgba;
    int tolerance{2};
};

// Forces the stereo path decided for the devices' renderers made while it lives ("multiview" or
// "layered").
class ForcedStereoPath
{
public:
    explicit ForcedStereoPath(const char* path);
    ~ForcedStereoPath();
    ForcedStereoPath(const ForcedStereoPath&) = delete;
    ForcedStereoPath& operator=(const ForcedStereoPath&) = delete;

private:
    static constexpr const char* variable = "LUMORA_STEREO_PATH";
    std::optional<std::string> m_previous;
};

// The stereo forward frame with captures: deliveries first, then the frame, then the copies of
// what it drew.
class CapturingStereoAlgorithm : public Lumora::StereoForwardAlgorithm
{
public:
    CapturingStereoAlgorithm();

    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t frameIndex, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                         OxGpu::Handle<OxGpu::Fence_t> fence) override;

    const std::shared_ptr<spdlog::logger>& logger() const { return m_logger; }

    Lumora::Render::BuildingBlocks::Algorithm::CaptureRecorder captures;
};

// End-to-end scenes: an aspect engine with a render aspect on the fixture's validated device,
// a root entity, and the capturing stereo forward algorithm drawing into offscreen targets that
// can be read back: index 0 the two-layer stereo target, index 1 the one-layer compositing target.
// Frames run synchronously, one processFrame each.
class StereoScene : public OxGpuTest::GpuTest
{
protected:
    static constexpr uint32_t stereoTarget = 0;
    static constexpr uint32_t compositingTarget = 1;

    void SetUp() override;
    void TearDown() override;

    // Installs the algorithm over targets of this size; the sample count must be supported.
    CapturingStereoAlgorithm* install(uint32_t width, uint32_t height,
                                      Lumora::SamplesCount samples = Lumora::SamplesCount::Samples1);
    // An entity under the root drawing the triangle list `positions` (object space) with the
    // given program; mesh, buffer, program and material are the scene's own.
    Lumora::Entity* addDrawable(const std::vector<glm::vec3>& positions, std::vector<uint32_t> vertexShader,
                                std::vector<uint32_t> fragmentShader,
                                const glm::mat4& world = glm::mat4(1.0f));
    // An entity under the root drawing a mesh of the given buffers (bound at bindings 0, 1, ...)
    // laid out by `format`; its mesh renderer has no draw commands yet.
    Lumora::Entity* addMesh(const std::vector<OxUtils::ByteArray>& buffers,
                            const OxGpu::VertexOptions& format, std::vector<uint32_t> vertexShader,
                            std::vector<uint32_t> fragmentShader, const glm::mat4& world = glm::mat4(1.0f));
    void runFrames(int count);
    // Requests a capture of the target and runs frames until it is delivered; empty (and a
    // failure) when it never is.
    Capture capture(uint32_t targetIndex);
    // Every pixel within its tolerance; otherwise a failure naming each miss, and the capture
    // written as <suite>_<test>[_label].png.
    void expectPixels(const Capture& image, const std::vector<ExpectedPixel>& expected,
                      const std::string& label = {});

    // The harness's own shaders by file name, in the variant of the stereo path decided for the
    // renderer's device: "view_color.vert" passes object-space positions through as clip
    // coordinates; "view_color.frag" paints the left eye red and the right eye blue.
    // "instance_color.vert" moves them by a per-instance offset (location 1, vec2) and hands on a
    // per-instance colour (location 2, vec4), whose red and green "instance_color.frag" paints,
    // with blue 0 in the left eye and 1 in the right.
    std::vector<uint32_t> shaderCode(const std::string& name) const;

    std::unique_ptr<Lumora::AspectEngine> engine;
    Lumora::RenderAspect* aspect{nullptr};
    Lumora::Renderer* renderer{nullptr};
    Lumora::Entity* root{nullptr};
    CapturingStereoAlgorithm* algorithm{nullptr};

private:
    struct Drawable
    {
        std::vector<std::unique_ptr<Lumora::Buffer>> buffers;
        Lumora::Mesh mesh;
        Lumora::SpirVSourceShaderProgram program;
        Lumora::Material material;
    };
    // Outlive the engine, whose entities refer to them.
    std::vector<std::unique_ptr<Drawable>> m_drawables;
};

} // namespace LumoraTest
