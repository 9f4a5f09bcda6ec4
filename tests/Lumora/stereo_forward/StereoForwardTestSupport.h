/*
 * Lets tests drive the stereo forward algorithm with render targets of chosen size and format, and
 * call its protected steps directly. The fake target has no views or textures and reports what its
 * setters and public fields were given. The algorithm's frame records uploads without drawing, but
 * still waits on and signals the semaphores and fence it is handed. It takes the device and queue
 * from the renderer, so it must be installed before a frame is submitted.
 */
#pragma once

#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/stereo_forward/StereoForwardAlgorithm.h>

#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/Queue.h>

#include <array>
#include <cstdint>
#include <vector>

// A target without GPU objects whose sizes and formats a test sets.
class FakeRenderTarget : public Lumora::RenderTarget
{
public:
    explicit FakeRenderTarget(Type type = Type::Offscreen) : RenderTarget(type, nullptr, nullptr) {}

    void release() override {}
    // Ignores the requested size, so the extent stays what setExtent last stored.
    void create(uint32_t, uint32_t, float, uint32_t, uint32_t) override {}
    OxGpu::Format colorFormat() const override { return color; }
    OxGpu::Format depthFormat() const override { return depth; }
    uint32_t viewCount() const override { return 0; }
    OxGpu::Handle<OxGpu::TextureView_t> view(uint32_t) const override { return {}; }
    const OxGpu::Texture* texture(uint32_t) const override { return nullptr; }

    // Extent and rotation; the render extent swaps width and height for 90 and 270 degrees.
    void setExtent(uint32_t width, uint32_t height, uint32_t rotation = 0)
    {
        m_width = width;
        m_height = height;
        m_rotation = rotation;
        // Rotation counts quarter turns: 800x600 with rotation 1 renders as 600x800, with rotation
        // 2 as 800x600.
        const bool swapped = rotation == 1 || rotation == 3;
        m_renderWidth = swapped ? height : width;
        m_renderHeight = swapped ? width : height;
    }
    void setLayers(uint32_t layers) { m_layers = layers; }
    void setUsageFlags(uint32_t flags) { m_usageFlags = flags; }

    OxGpu::Format color{OxGpu::Format::R8G8B8A8_UNORM};
    OxGpu::Format depth{OxGpu::Format::D32_SFLOAT};
};

// The algorithm with its protected steps open to tests. Its frame uploads the bind-group data
// and the pending buffers and submits; drawing is left to the recording subclasses.
class TestStereoAlgorithm : public Lumora::StereoForwardAlgorithm
{
public:
    using StereoForwardAlgorithm::compactModelMatrixPages;
    using StereoForwardAlgorithm::fillCameraData;
    using StereoForwardAlgorithm::renderTargetData;
    using StereoForwardAlgorithm::updatePhaseMembership;
    using StereoForwardAlgorithm::updateRenderables;

    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t frameIndex, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                         OxGpu::Handle<OxGpu::Fence_t> fence) override
    {
        OxGpu::CommandRecorder recorder = renderer()->device()->createCommandRecorder();
        uploadBindGroupData(&recorder, frameIndex);
        uploadPendingBuffers(&recorder, frameIndex);
        // Kept in a member because the GPU may still be executing the commands after this method
        // returns; the next frame with this index replaces it.
        m_commands[frameIndex] = recorder.finish();
        OxGpu::SubmitOptions submission;
        submission.commandBuffers = {m_commands[frameIndex].handle()};
        submission.waitSemaphores = waits;
        submission.signalSemaphores = {renderFinishedSemaphore(frameIndex)};
        submission.signalFence = fence;
        renderer()->graphicsQueue()->submit(submission);
        // The same semaphore the submission signals, so the caller can make later work wait for
        // this frame.
        return renderFinishedSemaphore(frameIndex);
    }

private:
    // One slot per frame index, which must therefore be 0 or 1.
    std::array<OxGpu::CommandBuffer, 2> m_commands;
};
