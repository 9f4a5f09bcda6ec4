/*
 * Turns a frame's settings and target list into recording decisions, using plain values and no
 * device. The scene pass is chosen first and the other flags follow from it in order: composing
 * rules out the per-eye overlays, and either of them rules out presenting the eye target directly.
 * Two further functions choose the target for the eyes and lay out the compositing draws. A target
 * index past the end of the list counts as no target.
 */
#include <renderer/lumora/StereoFramePlan.h>

namespace tvk::lumora {

namespace {

using Type = Lumora::RenderTarget::Type;

const StereoFramePlan::Target* targetAt(const std::vector<StereoFramePlan::Target>& targets, uint32_t index)
{
    return index < targets.size() ? &targets[index] : nullptr;
}

StereoFramePlan::ScenePass scenePassFor(SceneMode mode, bool hasRenderables)
{
    using ScenePass = StereoFramePlan::ScenePass;
    switch (mode) {
    case SceneMode::Model:
    case SceneMode::StereoImage:
        return hasRenderables ? ScenePass::Phases : ScenePass::Clear;
    case SceneMode::StereoVideo:
        return ScenePass::Video;
    case SceneMode::None:
        return ScenePass::Clear;
    }
    // Reached by a value outside the enumerators, such as one cast from an integer.
    return ScenePass::Nothing;
}

} // namespace

StereoFramePlan StereoFramePlan::make(const Inputs& inputs)
{
    StereoFramePlan plan;
    const Target* stereo = targetAt(inputs.targets, inputs.stereoTarget);
    const Target* compositing = targetAt(inputs.targets, inputs.compositingTarget);
    // Without an eye target the default plan stands: no pass, no composition and the video
    // renderer kept.
    if (!stereo)
        return plan;

    plan.scenePass = scenePassFor(inputs.sceneMode, inputs.hasRenderables);
    plan.releaseVideo = plan.scenePass == ScenePass::Clear || plan.scenePass == ScenePass::Phases;
    plan.waitOnVideo = plan.scenePass == ScenePass::Video;

    // Compared by index. A composed mode whose two indices are equal gets no composition, since
    // the pass would sample the image it draws into.
    const bool shared = inputs.stereoTarget == inputs.compositingTarget;
    plan.compose = inputs.compositingMode != CompositingMode::None && compositing && !shared;
    plan.videoIntoComposition = plan.compose && plan.scenePass == ScenePass::Video &&
                                inputs.videoIntoComposition &&
                                inputs.compositingMode != CompositingMode::Anaglyph &&
                                !inputs.showRenderStats && !inputs.stereoTargetCaptured;
    plan.perEyeOverlays = !plan.compose && inputs.showRenderStats && shared;
    plan.presentStereoTarget = !plan.compose && !plan.perEyeOverlays && stereo->type == Type::Swapchain &&
                               plan.scenePass != ScenePass::Nothing;
    if (compositing && compositing->type == Type::Swapchain)
        plan.compositingFinalLayout = OxGpu::TextureLayout::PresentSrc;
    return plan;
}

uint32_t StereoFramePlan::stereoTargetFor(CompositingMode mode, uint32_t currentStereoTarget,
                                          uint32_t compositingTarget, const std::vector<Target>& targets)
{
    if (mode == CompositingMode::None) {
        const Target* shown = targetAt(targets, compositingTarget);
        return shown && shown->layers >= 2 ? compositingTarget : currentStereoTarget;
    }
    // For example, with a two-layer swapchain at 0, a two-layer offscreen target at 1 and both
    // indices 0, side by side moves the eyes to 1, and a later None brings them back to 0.
    if (currentStereoTarget != compositingTarget)
        return currentStereoTarget;
    for (uint32_t i = 0; i < targets.size(); ++i)
        if (i != compositingTarget && targets[i].type == Type::Offscreen && targets[i].layers >= 2)
            return i;
    return currentStereoTarget;
}

std::vector<StereoFramePlan::EyeDraw> StereoFramePlan::compositingDraws(CompositingMode mode, uint32_t width,
                                                                        uint32_t height)
{
    const float w = float(width);
    const float h = float(height);
    const OxGpu::Viewport full{0.0f, 0.0f, w, h, 0.0f, 1.0f};
    switch (mode) {
    case CompositingMode::SideBySide: {
        const float eyeWidth = w / 2.0f;
        // The eye keeps the target's aspect w / h: 1920x1080 gives an eye of 960x540 at y = 270. A
        // height of 0 skips the division.
        const float eyeHeight = h > 0.0f ? eyeWidth / (w / h) : 0.0f;
        const float y = (h - eyeHeight) / 2.0f;
        return {{{0.0f, y, eyeWidth, eyeHeight, 0.0f, 1.0f}, 0u},
                {{eyeWidth, y, eyeWidth, eyeHeight, 0.0f, 1.0f}, 1u}};
    }
    case CompositingMode::Mono:
    case CompositingMode::LeftEye:
        return {{full, 0u}};
    case CompositingMode::RightEye:
        return {{full, 1u}};
    case CompositingMode::Anaglyph:
        return {{full, std::nullopt}};
    case CompositingMode::None:
        break;
    }
    return {};
}

} // namespace tvk::lumora
