/*
 * Stands in for a real render algorithm: the Renderer calls its overrides, and a test reads back
 * the string log, the counters and the wait lists they leave behind. Within a frame the work is
 * done in submitCommandBuffers, which records uploads and one clearing pass per available target
 * into a single command buffer. The public fields are the shared state, so a test can change the
 * colour, the readiness or a hook between frames. FixedExtent supplies a window size that the test
 * sets itself.
 */
#pragma once

#include <Lumora/gui/MeshRenderer.h>
#include <Lumora/gui/render/RenderTarget.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorder.h>
#include <OxGpu/RenderPassCommandRecorder.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A complete algorithm for driving frames from tests: every frame it uploads the pending buffers
// and clears each target to `clearColor`, swapchain images for presentation and offscreen
// targets for reading back. It notes every call the Renderer makes.
class ClearingAlgorithm : public Lumora::RenderAlgorithm
{
public:
    // Entries stand in call order. Calls about a mesh renderer or a frame append their subject
    // after a space, as in "submit 1".
    std::vector<std::string> calls;
    // Returned by readyToRender for either frame index. That query adds no entry to `calls`, so
    // the log doesn't depend on how often it is asked.
    bool ready = true;
    std::array<float, 4> clearColor{0.25f, 0.5f, 0.75f, 1.0f};
    // What each submission waited on.
    std::vector<std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>> submittedWaits;
    // Grows together with submittedWaits, one step per submission.
    uint32_t submissions = 0;
    // Both hooks are optional. This one runs before its call is logged, while onUpdateFrame runs
    // after.
    std::function<void(Lumora::MeshRenderer*)> onAddMeshRenderer;
    std::function<void(uint32_t)> onUpdateFrame;

    // Entries of the list for offscreen targets of this size that can be read back.
    static Lumora::RenderTargetRef offscreenEntry(std::shared_ptr<Lumora::WindowExtentWatcher> watcher)
    {
        Lumora::RenderTargetRef entry;
        entry.type = Lumora::RenderTarget::Type::Offscreen;
        entry.extentWatcher = std::move(watcher);
        // Transfer source usage is what allows the finished image to be copied out.
        entry.usageFlags = uint32_t(Lumora::RenderTargetUsageFlags::TransferSource);
        return entry;
    }

    void initializeResources() override { calls.push_back("initializeResources"); }
    void releaseResources() override { calls.push_back("releaseResources"); }
    void createSceneResources() override
    {
        // Logged before the base class runs, so anything the base work causes to be logged comes
        // later in the list.
        calls.push_back("createSceneResources");
        RenderAlgorithm::createSceneResources();
    }
    void releaseSceneResources() override
    {
        calls.push_back("releaseSceneResources");
        RenderAlgorithm::releaseSceneResources();
    }
    void createRenderTargetResources(Lumora::RenderTarget*) override
    {
        calls.push_back("createRenderTargetResources");
    }
    void releaseRenderTargetResources(Lumora::RenderTarget*) override
    {
        calls.push_back("releaseRenderTargetResources");
    }
    // An index past the end of the list throws from at(). The result can be null, which
    // submitCommandBuffers checks for.
    Lumora::RenderTarget* renderTarget(uint32_t index) override
    {
        return renderer()->renderTargetFor(renderTargets.get().at(index), index);
    }
    void addMeshRenderer(Lumora::MeshRenderer* meshRenderer) override
    {
        if (onAddMeshRenderer)
            onAddMeshRenderer(meshRenderer);
        calls.push_back("addMeshRenderer " + nameOf(meshRenderer));
    }
    void updateMeshRenderer(Lumora::MeshRenderer* meshRenderer) override
    {
        calls.push_back("updateMeshRenderer " + nameOf(meshRenderer));
    }
    void removeMeshRenderer(Lumora::MeshRenderer* meshRenderer) override
    {
        // Possibly destroyed already: its address is all there is.
        calls.push_back("removeMeshRenderer " + nameOf(meshRenderer));
    }
    bool readyToRender(uint32_t) override { return ready; }
    void updateFrame(uint32_t frameIndex) override
    {
        calls.push_back("updateFrame " + std::to_string(frameIndex));
        if (onUpdateFrame)
            onUpdateFrame(frameIndex);
    }
    void postSubmit(uint32_t frameIndex) override
    {
        calls.push_back("postSubmit " + std::to_string(frameIndex));
    }

    // Returns the same semaphore that the submission signals, so whoever waits on it waits for
    // these clears.
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t frameIndex, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>& waits,
                         OxGpu::Handle<OxGpu::Fence_t> fence) override
    {
        OxGpu::Device* device = renderer()->device();
        OxGpu::CommandRecorder recorder = device->createCommandRecorder();
        // Recorded ahead of the passes, so the uploads precede them in the command buffer.
        uploadPendingBuffers(&recorder, frameIndex);
        for (uint32_t i = 0; i < renderTargets.get().size(); ++i) {
            Lumora::RenderTarget* target = renderTarget(i);
            // A missing target only loses its pass. The submission still goes out, so the fence
            // and the semaphore are signalled even when no target was cleared.
            if (!target)
                continue;
            OxGpu::ColorAttachment attachment;
            attachment.view = target->view(target->currentImageIndex());
            for (int c = 0; c < 4; ++c)
                attachment.clearValue.float32[c] = clearColor[c];
            // Presenting needs the present layout. The transfer layout lets a test copy the image
            // without another transition.
            attachment.finalLayout = target->type() == Lumora::RenderTarget::Type::Swapchain
                                         ? OxGpu::TextureLayout::PresentSrc
                                         : OxGpu::TextureLayout::TransferSrcOptimal;
            OxGpu::RenderPassCommandRecorderOptions pass;
            pass.colorAttachments = {attachment};
            // The pass holds no draws; beginning and ending it is enough to apply the clear value.
            recorder.beginRenderPass(pass).end();
        }
        // Replaces the command buffer last recorded for this index. The index must be 0 or 1,
        // since the array access is unchecked.
        m_commands[frameIndex] = recorder.finish();
        OxGpu::SubmitOptions submission;
        submission.commandBuffers = {m_commands[frameIndex].handle()};
        submission.waitSemaphores = waits;
        submission.signalSemaphores = {renderFinishedSemaphore(frameIndex)};
        submission.signalFence = fence;
        renderer()->graphicsQueue()->submit(submission);
        submittedWaits.push_back(waits);
        ++submissions;
        calls.push_back("submit " + std::to_string(frameIndex));
        return renderFinishedSemaphore(frameIndex);
    }

    // Names the calls give mesh renderers; the address stands for them, alive or not.
    std::map<const void*, std::string> names;
    // Only compares the address and never reads through it. An unregistered object gives "?", so
    // its entry reads "addMeshRenderer ?".
    std::string nameOf(const void* object) const
    {
        const auto it = names.find(object);
        return it == names.end() ? "?" : it->second;
    }

private:
    // Each kept until its frame index comes round again, after the fence wait.
    std::array<OxGpu::CommandBuffer, 2> m_commands;
};

// A window of a fixed, changeable size.
class FixedExtent : public Lumora::WindowExtentWatcher
{
public:
    FixedExtent(uint32_t width, uint32_t height) : w(width), h(height) {}
    uint32_t width() const override { return w; }
    uint32_t height() const override { return h; }
    float scaleFactor() const override { return 1.0f; }
    // Public so a test can resize the window by assigning; width() and height() return the new
    // values from the next call on.
    uint32_t w;
    uint32_t h;
};
