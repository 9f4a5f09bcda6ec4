#pragma once

#include <renderer/lumora/SceneMode.h>

#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>
#include <OxGpu/DrawCommands.h>
#include <OxGpu/Enums.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace tvk::lumora {

// What one frame of the application's stereo algorithm records, decided from its settings and
// targets alone, so the choices for every display mode, including the two-layer swapchain that
// cannot run here, are checked without a device.
struct StereoFramePlan
{
    using CompositingMode = Lumora::StereoForwardAlgorithm::CompositingMode;

    enum class ScenePass : uint32_t
    {
        Nothing = 0, // an unknown scene mode: no pass, no waits
        Clear = 1,   // both eyes cleared, no phase recorded
        Phases = 2,  // the render phases in list order
        Video = 3,   // the video renderer draws with its own submission
    };

    // The kind of each render target, by index.
    struct Target
    {
        Lumora::RenderTarget::Type type{Lumora::RenderTarget::Type::Offscreen};
        uint32_t layers{1};
    };

    struct Inputs
    {
        SceneMode sceneMode{SceneMode::None};
        CompositingMode compositingMode{CompositingMode::SideBySide};
        bool showRenderStats{false};
        bool hasRenderables{false};
        uint32_t stereoTarget{0};
        uint32_t compositingTarget{0};
        std::vector<Target> targets;
        // The device draws a composed video straight into the composed target, and that target
        // takes it (one sample).
        bool videoIntoComposition{false};
        // A read-back of the eye target is asked for this frame.
        bool stereoTargetCaptured{false};
    };

    ScenePass scenePass{ScenePass::Nothing};
    // Every mode but the video one drops the video renderer.
    bool releaseVideo{false};
    // The frame's own submission waits on the swapchain's semaphores unless the video renderer's
    // submission took them; then it waits on the video renderer's.
    bool waitOnVideo{false};
    // The eye images are composed for the display.
    bool compose{false};
    // With compose, a video is drawn straight into the composed target in its eyes' viewports: no
    // eye images are drawn. Not for the anaglyph (it mixes both eyes in each pixel), the
    // statistics overlay or a read-back of the eye target, which need the eye images.
    bool videoIntoComposition{false};
    // The statistics overlay drawn into each eye of a target that is shown as it is.
    bool perEyeOverlays{false};
    // A swapchain image that is shown as the scene pass left it goes to the present layout.
    bool presentStereoTarget{false};
    // The layout the compositing pass leaves its target in: present for a swapchain image, an
    // attachment for an offscreen one that is read back.
    OxGpu::TextureLayout compositingFinalLayout{OxGpu::TextureLayout::ColorAttachmentOptimal};

    static StereoFramePlan make(const Inputs& inputs);

    // The target the eyes are drawn into for a compositing mode: a composed mode cannot draw into
    // the target it samples, so a shared two-layer target hands the eyes to the first two-layer
    // offscreen target, when there is one.
    static uint32_t stereoTargetFor(CompositingMode mode, uint32_t currentStereoTarget,
                                    uint32_t compositingTarget, const std::vector<Target>& targets);

    // One draw of the compositing pass: its viewport and the eye layer it samples (none for the
    // anaglyph, which samples both).
    struct EyeDraw
    {
        OxGpu::Viewport viewport;
        std::optional<uint32_t> eye;
    };
    // Side by side keeps each eye's aspect: two w/2-wide eyes, letterboxed to half the height.
    static std::vector<EyeDraw> compositingDraws(CompositingMode mode, uint32_t width, uint32_t height);
};

} // namespace tvk::lumora
