/*
 * Records and submits a frame of the stereo scene as a plan computed at its start directs. The
 * eyes are drawn first, by a render pass here or by the video renderer with a submission of its
 * own; captures come next, while the eye image is still in its attachment layout; then the eyes
 * are composed, get overlays or go to presentation. A video may instead be drawn straight into the
 * composed target. The video renderer is made when a video frame needs it and dropped when the
 * plan or the path changes. Setting changes also re-choose the eye target between frames.
 */
#include <renderer/lumora/StereoRenderAlgorithm.h>

#include <renderer/lumora/VideoDecoder.h>
#include <renderer/lumora/VideoRenderer.h>

#include <app/StereoCamera.h>

#include <Lumora/gui/render/PresentModeSelector.h>
#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/stereo_forward/CompositingPassBindGroup.h>
#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>

#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Device.h>
#include <OxGpu/Queue.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpu/Texture.h>

#include <cstring>
#include <optional>

namespace tvk::lumora {

namespace {

using Lumora::RenderTarget;
using RenderTargetData = Lumora::StereoForwardAlgorithm::RenderTargetData;

// The eye layer a compositing draw samples, in the fragment stage.
constexpr OxGpu::PushConstantRange eyePushConstant{0, 4,
                                                   OxGpu::Flags(OxGpu::ShaderStageFlagBits::FragmentBit)};

// With more than one sample, drawing goes to the multisampled view and is resolved into the image.
// With one sample the image is drawn directly and `msaaView` is ignored, so it may be an empty
// handle.
OxGpu::ColorAttachment colorAttachment(OxGpu::Handle<OxGpu::TextureView_t> msaaView,
                                       OxGpu::Handle<OxGpu::TextureView_t> imageView, uint32_t samples)
{
    OxGpu::ColorAttachment color;
    if (samples > 1) {
        color.view = msaaView;
        color.resolveView = imageView;
    } else {
        color.view = imageView;
    }
    return color;
}

// A pass that clears colour and depth on the target's current image.
OxGpu::RenderPassCommandRecorderOptions clearingPass(const RenderTargetData& data, const glm::vec4& clear,
                                                     OxGpu::TextureLayout finalLayout)
{
    const RenderTarget& target = *data.target;
    OxGpu::ColorAttachment color =
        colorAttachment(data.msaaColorView.handle(), target.view(target.currentImageIndex()), data.samples);
    for (int c = 0; c < 4; ++c)
        color.clearValue.float32[c] = clear[c];
    color.finalLayout = finalLayout;

    OxGpu::RenderPassCommandRecorderOptions options;
    options.colorAttachments = {color};
    options.depthStencilAttachment.view = data.depthView.handle();
    // Stencil contents are undefined before and after the pass, so nothing drawn in it may rely on
    // them.
    options.depthStencilAttachment.stencilLoadOperation = OxGpu::AttachmentLoadOperation::DontCare;
    options.depthStencilAttachment.stencilStoreOperation = OxGpu::AttachmentStoreOperation::DontCare;
    // The cast relies on each flag having the value of its sample count, as in Vulkan: 4 samples
    // is the bit 4.
    options.samples = OxGpu::SampleCountFlagBits(data.samples);
    return options;
}

// Moves every layer of the target's current image, just drawn, out of the attachment layout.
void leaveAttachmentLayout(OxGpu::CommandRecorder* recorder, const RenderTarget& target,
                           OxGpu::TextureLayout layout, OxGpu::PipelineStageFlagBit nextStage,
                           std::optional<OxGpu::AccessFlagBit> nextAccess)
{
    OxGpu::TextureMemoryBarrierOptions barrier;
    // The transition waits for the colour writes of the pass before it. That pass must have ended
    // in ColorAttachmentOptimal, the old layout named below, or the image contents are not
    // preserved.
    barrier.srcStages = OxGpu::Flags64(OxGpu::PipelineStageFlagBit::ColorAttachmentOutputBit);
    barrier.srcMask = OxGpu::Flags64(OxGpu::AccessFlagBit::ColorAttachmentWriteBit);
    barrier.dstStages = OxGpu::Flags64(nextStage);
    // The mask is empty for presentation, which needs no access named: no later command in this
    // submission reads the image.
    barrier.dstMask = nextAccess ? OxGpu::Flags64(*nextAccess) : OxGpu::Flags64(0);
    barrier.oldLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
    barrier.newLayout = layout;
    barrier.texture = target.texture(target.currentImageIndex())->handle();
    barrier.range = {OxGpu::Flags(OxGpu::TextureAspectFlagBits::ColorBit), 0, 1, 0, target.layers()};
    recorder->textureMemoryBarrier(barrier);
}

// Makes a 2D view of a single array layer and a single mip level, so that a pass can draw into one
// eye alone. The caller must keep the returned view while commands using it run.
OxGpu::TextureView layerView(const OxGpu::Texture& texture, OxGpu::Format format,
                             OxGpu::TextureAspectFlagBits aspect, uint32_t layer, const char* label)
{
    OxGpu::TextureViewOptions options;
    options.label = label;
    options.viewType = OxGpu::ViewType::ViewType2D;
    options.format = format;
    options.range = {OxGpu::Flags(aspect), 0, 1, layer, 1};
    return texture.createView(options);
}

// Seeks only where a video renderer exists; it is told first, so it drops the pictures queued
// before the seek even when no decoder runs.
template <typename Seek> void seekVideo(VideoRenderer* videoRenderer, const Seek& seek)
{
    if (!videoRenderer)
        return;
    videoRenderer->seekPending = true;
    if (videoRenderer->decoder)
        seek(*videoRenderer->decoder);
}

} // namespace

StereoRenderAlgorithm::StereoRenderAlgorithm(const tvk::StereoCamera& appCamera)
    : captureRecorder(this,
                      [this](uint32_t index) {
                          // Captures are recorded right after the scene pass.
                          if (index == uint32_t(stereoRenderTargetIndex.get()))
                              return OxGpu::TextureLayout::ColorAttachmentOptimal;
                          // Other swapchain targets are reported in the present layout, and an
                          // index without a target falls back to the attachment layout. The eye
                          // target is handled above even when it is a swapchain, since it has not
                          // been moved on yet.
                          const RenderTarget* target = renderTarget(index);
                          return target && target->type() == RenderTarget::Type::Swapchain
                                     ? OxGpu::TextureLayout::PresentSrc
                                     : OxGpu::TextureLayout::ColorAttachmentOptimal;
                      }),
      m_appCamera(appCamera)
{
    // This sets a variable of the library, not of this object, so it also governs swapchains made
    // for others. The offered modes are ignored, which works because Vulkan requires FIFO support
    // for presentation.
    Lumora::swapchainPresentModeSelector = [](const std::vector<OxGpu::PresentMode>&) {
        return OxGpu::PresentMode::Fifo;
    };
    // Mode, shown target and target list all feed the choice of the eye target, so a change of any
    // of them repeats it. Nothing is chosen in the constructor itself.
    m_connections.emplace_back(
        compositingMode.valueChanged().connect([this](const CompositingMode&) { followCompositingMode(); }));
    m_connections.emplace_back(compositingRenderTargetIndex.valueChanged().connect(
        [this](const uint64_t&) { followCompositingMode(); }));
    m_connections.emplace_back(renderTargets.valueChanged().connect(
        [this](const std::vector<Lumora::RenderTargetRef>&) { followCompositingMode(); }));
}

StereoRenderAlgorithm::~StereoRenderAlgorithm()
{
    // Destroyed while the rest of this object is still whole: its aspect ratio connection captures
    // `this` and emits a signal of this object.
    videoRenderer.reset();
}

void StereoRenderAlgorithm::releaseResources()
{
    // The video renderer was initialised with a render target of the base class, so it goes before
    // the base releases its resources.
    videoRenderer.reset();
    StereoForwardAlgorithm::releaseResources();
}

void StereoRenderAlgorithm::releaseVideoRenderer()
{
    // The next frame that needs a video makes a new one in prepareVideo(), which gives it the path
    // again.
    videoRenderer.reset();
}

std::vector<StereoFramePlan::Target> StereoRenderAlgorithm::targetKinds() const
{
    std::vector<StereoFramePlan::Target> kinds;
    // The list order is kept, so an index into the render targets means the same target in the
    // plan.
    for (const Lumora::RenderTargetRef& ref : renderTargets.get())
        kinds.push_back({ref.type, ref.layers});
    return kinds;
}

// Stores the eye target that fits the current settings. The constructor's connections do not
// listen to the stereo index, so this write does not lead back here through them.
void StereoRenderAlgorithm::followCompositingMode()
{
    stereoRenderTargetIndex = uint64_t(
        StereoFramePlan::stereoTargetFor(compositingMode.get(), uint32_t(stereoRenderTargetIndex.get()),
                                         uint32_t(compositingRenderTargetIndex.get()), targetKinds()));
}

StereoFramePlan StereoRenderAlgorithm::plan() const
{
    StereoFramePlan::Inputs inputs;
    inputs.sceneMode = sceneMode.get();
    inputs.compositingMode = compositingMode.get();
    inputs.showRenderStats = showRenderStats.get();
    inputs.hasRenderables = !renderables.empty();
    inputs.stereoTarget = uint32_t(stereoRenderTargetIndex.get());
    inputs.compositingTarget = uint32_t(compositingRenderTargetIndex.get());
    inputs.targets = targetKinds();
    // Without a renderer (not installed yet) there is no device to decide.
    const RenderTargetData* compositing = renderer() ? renderTargetData(inputs.compositingTarget) : nullptr;
    // All three must hold: the composed target has data, it has one sample, and the device
    // decision allows it. The null test comes first and also guards the use of renderer().
    inputs.videoIntoComposition =
        compositing && compositing->samples == 1 && renderer()->deviceDecisions().videoIntoComposition.value;
    inputs.stereoTargetCaptured = captureRecorder.hasCaptureRequest(inputs.stereoTarget);
    return StereoFramePlan::make(inputs);
}

OxGpu::Handle<OxGpu::GpuSemaphore_t> StereoRenderAlgorithm::submitCommandBuffers(
    uint32_t frameIndex, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores,
    OxGpu::Handle<OxGpu::Fence_t> fence)
{
    // Earlier captures for this frame index are read back before new ones are recorded under the
    // same index below.
    captureRecorder.readBackCaptures(frameIndex);
    OxGpu::CommandRecorder recorder = renderer()->device()->createCommandRecorder();
    // Both uploads are recorded ahead of the passes, so the draws in this command buffer find the
    // new data.
    uploadBindGroupData(&recorder, frameIndex);
    uploadPendingBuffers(&recorder, frameIndex);

    // Computed once and handed to the recording methods, so they all act on the same decisions.
    const StereoFramePlan frame = plan();
    if (frame.releaseVideo)
        videoRenderer.reset();
    // Copied because a video submission replaces the list: it has then waited on the swapchain's
    // semaphores, and a binary semaphore satisfies one wait per signal.
    std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>> waits = waitSemaphores;
    switch (frame.scenePass) {
    case StereoFramePlan::ScenePass::Clear:
    case StereoFramePlan::ScenePass::Phases:
        recordStereoPass(&recorder, frameIndex, frame);
        break;
    case StereoFramePlan::ScenePass::Video:
        // A video drawn into the composition is recorded in this command buffer later, so this
        // submission keeps the original waits.
        if (!frame.videoIntoComposition)
            waits = {renderVideo(frameIndex, waitSemaphores)};
        break;
    case StereoFramePlan::ScenePass::Nothing:
        break;
    }

    // At this point the eye image is in ColorAttachmentOptimal, the layout the constructor's
    // callback reports for it. The composition or the present transition below would move it out
    // of that layout first.
    if (captureRecorder.hasCaptureRequests())
        captureRecorder.recordCaptures(&recorder, frameIndex);
    if (frame.videoIntoComposition) {
        composeVideo(&recorder, frameIndex, frame);
    } else {
        // The shown images get another drawing: a video drawn straight into them clears them whole again.
        if (videoRenderer)
            videoRenderer->forgetComposedBackgrounds();
        // The plan sets at most one of these three. With none set, as for an uncomposed offscreen
        // eye target without overlays, the image stays as the scene pass left it.
        if (frame.compose)
            composeEyes(&recorder, frameIndex, frame);
        else if (frame.perEyeOverlays)
            renderPerEyeOverlays(&recorder, frameIndex, frame);
        else if (frame.presentStereoTarget)
            presentStereoTarget(&recorder);
    }

    OxGpu::CommandBuffer commands = recorder.finish();
    OxGpu::SubmitOptions submission;
    submission.commandBuffers = {commands.handle()};
    submission.waitSemaphores = waits;
    submission.signalSemaphores = {renderFinishedSemaphore(frameIndex)};
    submission.signalFence = fence;
    renderer()->graphicsQueue()->submit(submission);
    // Kept under the frame index because a command buffer must live until the GPU has run it. The
    // assignment destroys the one from the index's previous use, so that one must have finished by
    // now.
    commandBuffers.at(frameIndex) = std::move(commands);
    return renderFinishedSemaphore(frameIndex);
}

// Draws both eyes in one pass and leaves the image in the attachment layout, which the captures
// and the later transitions expect. The plan asks for it just when the eye target's index lies
// inside the target list.
void StereoRenderAlgorithm::recordStereoPass(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                             const StereoFramePlan& frame)
{
    RenderTargetData& stereo = *renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    OxGpu::RenderPassCommandRecorderOptions options =
        clearingPass(stereo, clearColor.get(), OxGpu::TextureLayout::ColorAttachmentOptimal);
    setStereoPassViews(options);
    OxGpu::RenderPassCommandRecorder pass = recorder->beginRenderPass(options);
    if (frame.scenePass == StereoFramePlan::ScenePass::Phases)
        recordRenderPhases(&pass, frameIndex);
    else
        bindNullPipeline(&pass, stereo); // the eyes are just cleared
    pass.end();
}

VideoRenderer& StereoRenderAlgorithm::prepareVideo()
{
    RenderTargetData& stereo = *renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    // A video renderer serves one path. When the path property differs, the old renderer goes
    // first and a new one is made below.
    if (videoRenderer && videoRenderer->path.get() != videoPath.get())
        videoRenderer.reset();
    // Remembered because the path has to be set after the settings, further down, and by then the
    // pointer is no longer null.
    const bool made = !videoRenderer;
    if (made) {
        videoRenderer = std::make_unique<VideoRenderer>();
        videoRenderer->initialize(renderer()->device(), stereo.target, stereo.samples,
                                  renderer()->deviceDecisions());
        videoRenderer->aspectRatio.connect([this](float ratio) { videoAspectRatio.emit(ratio); });
    }

    // Copied on every video frame, so a changed property takes effect with the next frame and
    // needs no connection.
    videoRenderer->sideBySide = sideBySide.get();
    videoRenderer->topBottom = topBottom.get();
    videoRenderer->stretch = stretch.get();
    videoRenderer->zoom = imageZoom.get();
    videoRenderer->translation = imageTranslation.get();
    videoRenderer->paused = pauseVideo.get();
    // Decoding starts with the layout and zoom in place: pictures may be scaled to what is shown.
    if (made)
        videoRenderer->path = videoPath.get();

    // These values travel the other way, from the video renderer to this object's properties. They
    // are refreshed before the frame is drawn, so they can trail the picture about to be shown.
    videoCurrentTimestamp = videoRenderer->currentTimestamp();
    videoDuration = videoRenderer->duration();
    videoDecoderRunning = videoRenderer->isDecoding.get() && videoRenderer->isDecoderRunning();
    return *videoRenderer;
}

// Draws the video into the eye target through the video renderer's own submission, which takes
// over the given waits. The returned semaphore is what the frame's submission waits on instead.
OxGpu::Handle<OxGpu::GpuSemaphore_t>
StereoRenderAlgorithm::renderVideo(uint32_t frameIndex,
                                   const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waitSemaphores)
{
    VideoRenderer& video = prepareVideo();
    RenderTargetData& stereo = *renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    const RenderTarget& target = *stereo.target;
    const OxGpu::Handle<OxGpu::TextureView_t> image = target.view(target.currentImageIndex());
    const bool multisampled = stereo.samples > 1;
    const auto [width, height] = stereo.extent();
    // With several samples the multisampled view is drawn and the image is the resolve view. With
    // one sample the image is drawn and the resolve handle is empty.
    return video.render(frameIndex, width, height, waitSemaphores,
                        multisampled ? stereo.msaaColorView.handle() : image,
                        multisampled ? image : OxGpu::Handle<OxGpu::TextureView_t>{},
                        stereo.depthView.handle(), m_appCamera.flipped.get());
}

// Records the video into the frame's own command buffer, straight into the shown image, using the
// same eye viewports as composeEyes(). The eye target receives no picture in such a frame.
void StereoRenderAlgorithm::composeVideo(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                         const StereoFramePlan& frame)
{
    VideoRenderer& video = prepareVideo();
    const RenderTargetData& compositing = *renderTargetData(uint32_t(compositingRenderTargetIndex.get()));
    const RenderTarget& target = *compositing.target;
    VideoRenderer::ComposedView view;
    view.view = target.view(target.currentImageIndex());
    view.image = target.currentImageIndex();
    view.format = target.colorFormat();
    view.finalLayout = frame.compositingFinalLayout;
    view.clearColor = clearColor.get();
    const auto [width, height] = compositing.renderExtent();
    // The fallback to eye 0 is not used in practice: the anaglyph is the one mode whose draw names
    // no eye, and the plan rules it out for this path.
    for (const StereoFramePlan::EyeDraw& draw :
         StereoFramePlan::compositingDraws(compositingMode.get(), width, height))
        view.eyes.push_back({draw.viewport, draw.eye.value_or(0)});
    video.renderComposed(frameIndex, *recorder, view, m_appCamera.flipped.get());
}

// Samples the finished eye images into the composed target. The barrier comes first, since the eye
// target was just written as an attachment and the fragment shader reads it next.
void StereoRenderAlgorithm::composeEyes(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                        const StereoFramePlan& frame)
{
    const RenderTargetData& stereo = *renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    const RenderTargetData& compositing = *renderTargetData(uint32_t(compositingRenderTargetIndex.get()));

    leaveAttachmentLayout(recorder, *stereo.target, OxGpu::TextureLayout::ShaderReadOnlyOptimal,
                          OxGpu::PipelineStageFlagBit::FragmentShaderBit,
                          OxGpu::AccessFlagBit::ShaderReadBit);

    // Overlay preparation is recorded before the pass begins and its counterpart after the pass
    // ends, because Vulkan forbids commands such as buffer copies inside a render pass.
    preRenderOverlays(recorder, frameIndex);
    OxGpu::RenderPassCommandRecorder pass =
        recorder->beginRenderPass(clearingPass(compositing, clearColor.get(), frame.compositingFinalLayout));
    const CompositingMode mode = compositingMode.get();
    // Side by side, mono and the single-eye modes share one pipeline and differ just in their
    // draws. The anaglyph needs its own, as it reads both eyes for each pixel.
    pass.setPipeline(mode == CompositingMode::Anaglyph ? compositingPass->anaglyphPipeline.handle()
                                                       : compositingPass->sideBySidePipeline.handle());
    for (Lumora::Render::BuildingBlocks::BindGroups::BindGroupHandler* handler : compositingPass->handlers)
        handler->bind(compositingPass->bindGroupLayout.handle(), &pass, frameIndex);

    const auto [width, height] = compositing.renderExtent();
    // Side by side runs this twice, with eye 0 in the left half and eye 1 in the right. The
    // anaglyph runs it once over the whole target and pushes no eye.
    for (const StereoFramePlan::EyeDraw& draw : StereoFramePlan::compositingDraws(mode, width, height)) {
        pass.setViewport(draw.viewport);
        if (draw.eye)
            pass.pushConstant(eyePushConstant, &*draw.eye, compositingPass->pipelineLayout.handle());
        pass.draw({6, 1, 0, 0});
    }
    // Restores the whole target for the overlays, which would otherwise inherit the last eye's
    // viewport, the right half in side by side.
    pass.setViewport({0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
    if (showRenderStats.get())
        renderOverlays(&pass, frameIndex);
    pass.end();
    postRenderOverlays(recorder, frameIndex);
}

// Keeps one-layer views of the depth, multisampled and shown images, layer 0 for the left eye and
// 1 for the right. Views are remade when the texture handle behind them changes, so it must run
// before the overlay passes take their handles.
void StereoRenderAlgorithm::updateEyeViews(RenderTargetData& target)
{
    if (target.depthTexture.handle() != m_cachedDepthTexture ||
        target.msaaColorTexture.handle() != m_cachedMsaaTexture) {
        const OxGpu::TextureAspectFlagBits depthAspect = OxGpu::TextureAspectFlagBits::DepthBit;
        m_leftDepthView = layerView(target.depthTexture, target.depthFormat, depthAspect, 0, "LeftDepthView");
        m_rightDepthView =
            layerView(target.depthTexture, target.depthFormat, depthAspect, 1, "RightDepthView");
        m_cachedDepthTexture = target.depthTexture.handle();
        // With one sample the multisampled views are not remade; colorAttachment() ignores them
        // then.
        if (target.samples > 1) {
            const OxGpu::TextureAspectFlagBits colorAspect = OxGpu::TextureAspectFlagBits::ColorBit;
            const OxGpu::Format format = target.target->colorFormat();
            m_leftMsaaView = layerView(target.msaaColorTexture, format, colorAspect, 0, "LeftMSAAView");
            m_rightMsaaView = layerView(target.msaaColorTexture, format, colorAspect, 1, "RightMSAAView");
        }
        // Stored for a single sample too, so that the comparison above matches next time and the
        // depth views are not remade each frame.
        m_cachedMsaaTexture = target.msaaColorTexture.handle();
    }

    // One pair per swapchain image, however many the swapchain has.
    const uint32_t images = std::max(target.target->viewCount(), 1u);
    if (m_cachedSwapchainTextures.size() != images) {
        // A changed image count empties all remembered handles, so each image's pair is remade the
        // next time that image is current.
        m_cachedSwapchainTextures.assign(images, {});
        m_leftResolveViews.resize(images);
        m_rightResolveViews.resize(images);
    }
    const uint32_t i = target.target->currentImageIndex();
    const OxGpu::Texture* image = target.target->texture(i);
    // Just the current image is checked. With three swapchain images, the set is complete once
    // each has been current.
    if (image->handle() != m_cachedSwapchainTextures.at(i)) {
        const OxGpu::Format format = target.target->colorFormat();
        const OxGpu::TextureAspectFlagBits colorAspect = OxGpu::TextureAspectFlagBits::ColorBit;
        m_leftResolveViews[i] = layerView(*image, format, colorAspect, 0, "LeftResolveView");
        m_rightResolveViews[i] = layerView(*image, format, colorAspect, 1, "RightResolveView");
        m_cachedSwapchainTextures[i] = image->handle();
    }
}

// Draws the overlays over each eye of the shown target, in one pass per layer. The plan chooses it
// when eye target and shown target have the same index, so the image already holds the eyes drawn
// in this frame.
void StereoRenderAlgorithm::renderPerEyeOverlays(OxGpu::CommandRecorder* recorder, uint32_t frameIndex,
                                                 const StereoFramePlan& frame)
{
    RenderTargetData& shown = *renderTargetData(uint32_t(compositingRenderTargetIndex.get()));
    preRenderOverlays(recorder, frameIndex);
    updateEyeViews(shown);
    const uint32_t image = shown.target->currentImageIndex();
    const auto [width, height] = shown.renderExtent();
    const std::array<std::pair<const OxGpu::TextureView*, const OxGpu::TextureView*>, 2> eyes{
        {{&m_leftMsaaView, &m_leftResolveViews[image]}, {&m_rightMsaaView, &m_rightResolveViews[image]}}};
    const std::array<const OxGpu::TextureView*, 2> depths{&m_leftDepthView, &m_rightDepthView};
    for (size_t eye = 0; eye < 2; ++eye) {
        OxGpu::ColorAttachment color =
            colorAttachment(eyes[eye].first->handle(), eyes[eye].second->handle(), shown.samples);
        // The eye picture stays; the overlay is drawn over it.
        color.loadOperation = OxGpu::AttachmentLoadOperation::Load;
        // Must name the layout the scene pass left the image in: an undefined initial layout would
        // allow the loaded picture to be discarded. Each pass then moves its own layer to the
        // final layout, so no separate barrier is needed.
        color.initialLayout = OxGpu::TextureLayout::ColorAttachmentOptimal;
        color.finalLayout = frame.compositingFinalLayout;
        OxGpu::RenderPassCommandRecorderOptions options;
        options.colorAttachments = {color};
        options.depthStencilAttachment.view = depths[eye]->handle();
        options.depthStencilAttachment.depthLoadOperation = OxGpu::AttachmentLoadOperation::Load;
        options.depthStencilAttachment.initialLayout = OxGpu::TextureLayout::DepthStencilAttachmentOptimal;
        options.depthStencilAttachment.stencilLoadOperation = OxGpu::AttachmentLoadOperation::DontCare;
        options.depthStencilAttachment.stencilStoreOperation = OxGpu::AttachmentStoreOperation::DontCare;
        options.samples = OxGpu::SampleCountFlagBits(shown.samples);
        // One eye: the framebuffer would otherwise take both layers from the image.
        options.framebufferWidth = width;
        options.framebufferHeight = height;
        options.framebufferArrayLayers = 1;
        OxGpu::RenderPassCommandRecorder pass = recorder->beginRenderPass(options);
        pass.setViewport({0.0f, 0.0f, float(width), float(height), 0.0f, 1.0f});
        renderOverlays(&pass, frameIndex);
        pass.end();
    }
    // Called once after both eyes, matching the single preRenderOverlays() before them.
    postRenderOverlays(recorder, frameIndex);
}

// Hands the eye image to presentation with all its layers, unchanged since the scene pass and any
// capture.
void StereoRenderAlgorithm::presentStereoTarget(OxGpu::CommandRecorder* recorder)
{
    const RenderTargetData& stereo = *renderTargetData(uint32_t(stereoRenderTargetIndex.get()));
    leaveAttachmentLayout(recorder, *stereo.target, OxGpu::TextureLayout::PresentSrc,
                          OxGpu::PipelineStageFlagBit::BottomOfPipeBit, std::nullopt);
}

// Asks for a read-back of the current eye target and returns at once; the callback runs when the
// pixels are delivered. The index is copied, so a later change of the eye target does not redirect
// the request.
void StereoRenderAlgorithm::Screenshot(const ScreenshotCallback& callback)
{
    const uint32_t index = uint32_t(stereoRenderTargetIndex.get());
    captureRecorder.requestCapture(index, [this, index, callback](const uint8_t* pixels, uint32_t width,
                                                                  uint32_t height, OxGpu::Format,
                                                                  const OxGpu::SubresourceLayout& layout) {
        // Looked up at delivery, since the targets may have changed since the request. A target
        // that is gone counts as one layer.
        const RenderTarget* target = renderTarget(index);
        const uint32_t layers = target ? target->layers() : 1;
        // The packed bytes are local to this lambda, so the callback must copy what it wants to
        // keep. Two 1920-wide layers arrive as one picture 3840 wide.
        const std::vector<unsigned char> packed = packRows(pixels, width, layers, height, layout.rowPitch);
        callback(packed.data(), width * layers, height);
    });
}

// Drops the padding between rows. For 100 pixels, 2 layers and a pitch of 1024, a row has 800
// bytes: row 1 is read at offset 1024 and written at 800. Pixels are taken as four bytes, and the
// pitch must be at least the row's size.
std::vector<unsigned char> StereoRenderAlgorithm::packRows(const uint8_t* pixels, uint32_t layerWidth,
                                                           uint32_t layers, uint32_t height,
                                                           uint64_t rowPitch)
{
    // The cast comes first, so the whole product is computed in size_t rather than in 32 bits.
    const size_t rowBytes = size_t(layerWidth) * layers * 4;
    std::vector<unsigned char> packed(rowBytes * height);
    for (uint32_t y = 0; y < height; ++y)
        std::memcpy(packed.data() + y * rowBytes, pixels + y * rowPitch, rowBytes);
    return packed;
}

// Jumps to an absolute time. Without a video renderer the request is lost, not kept for the next
// video.
void StereoRenderAlgorithm::seekAt(double seconds)
{
    seekVideo(videoRenderer.get(), [seconds](VideoDecoder& decoder) { decoder.seek(seconds); });
}

void StereoRenderAlgorithm::seekForward(double seconds)
{
    seekVideo(videoRenderer.get(), [seconds](VideoDecoder& decoder) { decoder.seekRelative(seconds); });
}

void StereoRenderAlgorithm::seekBackward(double seconds)
{
    // The distance is given as a positive number and negated here: 5 becomes a relative seek of -5
    // seconds.
    seekVideo(videoRenderer.get(), [seconds](VideoDecoder& decoder) { decoder.seekRelative(-seconds); });
}

} // namespace tvk::lumora
