#pragma once

#include <bindings/ScopedConnection.h>

#include <cstdint>

namespace OxGpu {
class CommandRecorder;
class RenderPassCommandRecorder;
} // namespace OxGpu

namespace Lumora {

class AbstractOverlay;
class RenderTarget;
class Renderer;

// The GPU side of an overlay. The algorithm makes it, sizes it to the compositing target and
// calls it while it records the compositing pass. It may outlive its overlay: overlay() then
// turns null and every user checks it.
class AbstractOverlayRenderer
{
public:
    virtual ~AbstractOverlayRenderer();
    AbstractOverlayRenderer(const AbstractOverlayRenderer&) = delete;
    AbstractOverlayRenderer& operator=(const AbstractOverlayRenderer&) = delete;

    // Once, right after creation.
    virtual void initialize(uint32_t samples) = 0;
    // Before the renderer is dropped.
    virtual void cleanup() = 0;
    // Before the compositing target goes or changes.
    virtual void releaseRenderTargetResources(RenderTarget* target) = 0;
    // After initialize and whenever the compositing target is (re)made.
    virtual void createRenderTargetResources(RenderTarget* target) = 0;
    // Each frame, before the compositing pass begins.
    virtual void preRender(OxGpu::CommandRecorder* recorder, uint32_t frameIndex) = 0;
    // Each frame, inside the compositing pass, after the composited picture.
    virtual void render(OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex) = 0;
    // Each frame, after the compositing pass.
    virtual void postRender(OxGpu::CommandRecorder* recorder, uint32_t frameIndex) = 0;

    AbstractOverlay* overlay() const { return m_overlay; }
    Renderer* renderer() const { return m_renderer; }
    RenderTarget* renderTarget() const { return m_renderTarget; }
    uint32_t samples() const { return m_samples; }

protected:
    AbstractOverlayRenderer(AbstractOverlay* overlay, Renderer* renderer);

    AbstractOverlay* m_overlay;
    Renderer* m_renderer;
    RenderTarget* m_renderTarget{nullptr};
    uint32_t m_samples{1};

private:
    OxBindings::ScopedConnection m_overlayConnection;
};

} // namespace Lumora
