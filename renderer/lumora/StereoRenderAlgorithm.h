#pragma once

#include <renderer/lumora/SceneMode.h>
#include <renderer/lumora/StereoFramePlan.h>

#include <Lumora/gui/render/algorithm/building_blocks/CaptureRecorder.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>
#include <OxGpu/TextureView.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>
#include <bindings/Signal.h>

#include <glm/vec2.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace tvk {
class StereoCamera;
}

namespace tvk::lumora {

class VideoRenderer;

// The presenter's frame: the scene pass for the scene mode (the render phases, a clear, or the
// video renderer with its own submission), captures of the eyes, then the eyes composed for the
// display mode, or, on a two-layer swapchain shown as it is, the statistics overlay drawn into
// each eye. It owns the video renderer, passes the video settings on to it every video frame and
// reads its state back. GUI thread only.
class StereoRenderAlgorithm : public Lumora::StereoForwardAlgorithm
{
public:
    using ScreenshotCallback =
        std::function<void(const unsigned char* rgba, unsigned width, unsigned height)>;

    // Presentation is paced to the display from now on: every swapchain made later uses FIFO.
    explicit StereoRenderAlgorithm(const tvk::StereoCamera& appCamera);
    ~StereoRenderAlgorithm() override;

    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t frameIndex,
                         const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
                         OxGpu::Handle<OxGpu::Fence_t> fence) override;
    void releaseResources() override;

    // The eyes as the scene pass left them, side by side (left first), as RGBA8; delivered on
    // the GUI thread during a later frame.
    void Screenshot(const ScreenshotCallback& callback);
    void seekAt(double seconds);
    void seekForward(double seconds);
    void seekBackward(double seconds);
    void releaseVideoRenderer();

    // Rows of `layers` side-by-side layers, each `layerWidth` pixels, packed without row padding.
    static std::vector<unsigned char> packRows(const uint8_t* pixels, uint32_t layerWidth, uint32_t layers,
                                               uint32_t height, uint64_t rowPitch);

    OxBindings::Property<SceneMode> sceneMode{SceneMode::Model};
    OxBindings::Property<std::filesystem::path> videoPath{};
    OxBindings::Property<bool> pauseVideo{false};
    OxBindings::Property<bool> sideBySide{false};
    OxBindings::Property<bool> topBottom{false};
    OxBindings::Property<bool> stretch{false};
    OxBindings::Property<bool> showRenderStats{false};
    OxBindings::Property<float> imageZoom{1.0f};
    OxBindings::Property<glm::vec2> imageTranslation{glm::vec2(0.0f)};
    OxBindings::Signal<float> videoAspectRatio;
    OxBindings::Property<double> videoDuration{0.0};
    OxBindings::Property<double> videoCurrentTimestamp{0.0};
    OxBindings::Property<bool> videoDecoderRunning{false};

    Lumora::Render::BuildingBlocks::Algorithm::CaptureRecorder captureRecorder;
    std::unique_ptr<VideoRenderer> videoRenderer;

    // The frame the current settings and targets call for.
    StereoFramePlan plan() const;

private:
    std::vector<StereoFramePlan::Target> targetKinds() const;
    // A composed mode needs an eye target apart from the one it draws into.
    void followCompositingMode();
    void recordStereoPass(OxGpu::CommandRecorder* recorder, uint32_t frameIndex, const StereoFramePlan& plan);
    // Makes the video renderer when there is none and hands it this frame's settings.
    VideoRenderer& prepareVideo();
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    renderVideo(uint32_t frameIndex, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores);
    // The video drawn straight into the composed target, in each eye's viewport.
    void composeVideo(OxGpu::CommandRecorder* recorder, uint32_t frameIndex, const StereoFramePlan& plan);
    void composeEyes(OxGpu::CommandRecorder* recorder, uint32_t frameIndex, const StereoFramePlan& plan);
    void renderPerEyeOverlays(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                              const StereoFramePlan& plan);
    void updateEyeViews(RenderTargetData& target);
    void presentStereoTarget(OxGpu::CommandRecorder* recorder);

    // Single-layer views of the shown two-layer target, for passes that draw one eye at a time;
    // the resolve views per swapchain image, all remade when their texture changes.
    std::vector<OxGpu::TextureView> m_leftResolveViews;
    std::vector<OxGpu::TextureView> m_rightResolveViews;
    OxGpu::TextureView m_leftMsaaView;
    OxGpu::TextureView m_rightMsaaView;
    OxGpu::TextureView m_leftDepthView;
    OxGpu::TextureView m_rightDepthView;
    OxGpu::Handle<OxGpu::Texture_t> m_cachedDepthTexture;
    OxGpu::Handle<OxGpu::Texture_t> m_cachedMsaaTexture;
    std::vector<OxGpu::Handle<OxGpu::Texture_t>> m_cachedSwapchainTextures;

    const tvk::StereoCamera& m_appCamera;
    std::vector<OxBindings::ScopedConnection> m_connections;
};

} // namespace tvk::lumora
