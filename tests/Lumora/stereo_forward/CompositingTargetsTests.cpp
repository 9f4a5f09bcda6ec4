/*
 * Checks, without drawing a frame, which compositing mode the algorithm would record and which
 * layout each target's colour image would end in. Each case builds two fake targets and an
 * algorithm with bare records pointing at them, sets the compositing index and mode, and asks for
 * the results. An offscreen stereo target ends readable by shaders when it is composed into the
 * other target, and stays a colour attachment otherwise.
 */
#include "StereoForwardTestSupport.h"

#include <Lumora/gui/render/stereo_forward/RenderTargetData.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Lumora;
using Mode = StereoForwardAlgorithm::CompositingMode;
using Layout = OxGpu::TextureLayout;
using Type = RenderTarget::Type;

namespace {

struct TargetsCase
{
    std::string name;
    Type stereoType;
    uint64_t compositingIndex; // the stereo target is index 0, another offscreen target index 1
    // The mode asked for; the next field is the one expected to take effect, which is None where
    // no composition can happen.
    Mode mode;
    Mode recorded;
    Layout stereoAfter;
    Layout otherAfter;
};

// What a frame records and the layouts it leaves the targets in, which a capture starts from.
TEST(CompositingTargets, TheModeRecordedAndTheLayoutsLeftBehind)
{
    const TargetsCase cases[] = {
        {"offscreen stereo composed", Type::Offscreen, 1, Mode::SideBySide, Mode::SideBySide,
         Layout::ShaderReadOnlyOptimal, Layout::ColorAttachmentOptimal},
        {"offscreen stereo, anaglyph", Type::Offscreen, 1, Mode::Anaglyph, Mode::Anaglyph,
         Layout::ShaderReadOnlyOptimal, Layout::ColorAttachmentOptimal},
        {"offscreen stereo, None", Type::Offscreen, 1, Mode::None, Mode::None, Layout::ColorAttachmentOptimal,
         Layout::ColorAttachmentOptimal},
        // Either would sample the image it draws into: never composed.
        {"the stereo target composed into itself", Type::Offscreen, 0, Mode::LeftEye, Mode::None,
         Layout::ColorAttachmentOptimal, Layout::ColorAttachmentOptimal},
        {"swapchain stereo", Type::Swapchain, 1, Mode::SideBySide, Mode::None, Layout::PresentSrc,
         Layout::ColorAttachmentOptimal},
        {"swapchain stereo, mono", Type::Swapchain, 1, Mode::Mono, Mode::None, Layout::PresentSrc,
         Layout::ColorAttachmentOptimal},
    };
    for (const TargetsCase& c : cases) {
        SCOPED_TRACE(c.name);
        FakeRenderTarget stereo(c.stereoType);
        FakeRenderTarget other;
        // The indices repeat the order in which the records are pushed below, because
        // compositingRenderTargetIndex and colorLayoutAfterFrame address targets by number.
        stereo.setIndex(0);
        other.setIndex(1);
        TestStereoAlgorithm algorithm;
        for (RenderTarget* target :
             {static_cast<RenderTarget*>(&stereo), static_cast<RenderTarget*>(&other)}) {
            // The record gets its target and nothing else; init is not called, so no images exist
            // behind these answers.
            auto record = std::make_unique<StereoForwardAlgorithm::RenderTargetData>();
            record->target = target;
            algorithm.renderTargetsData.push_back(std::move(record));
        }
        algorithm.compositingRenderTargetIndex = c.compositingIndex;
        algorithm.compositingMode = c.mode;

        EXPECT_EQ(algorithm.effectiveCompositingMode(), c.recorded);
        // In the first case target 0 is sampled to fill target 1, hence ShaderReadOnlyOptimal here
        // and ColorAttachmentOptimal for the other.
        EXPECT_EQ(algorithm.colorLayoutAfterFrame(0), c.stereoAfter);
        EXPECT_EQ(algorithm.colorLayoutAfterFrame(1), c.otherAfter);
        EXPECT_EQ(algorithm.colorLayoutAfterFrame(2), Layout::Undefined); // no such target
    }
}

} // namespace
