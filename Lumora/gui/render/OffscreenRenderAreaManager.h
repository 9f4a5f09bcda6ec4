#pragma once

#include <Lumora/gui/render/OffscreenRenderTarget.h>

#include <bindings/Signal.h>

#include <memory>
#include <vector>

namespace Lumora {

// Owns the offscreen targets of the renderer and announces every creation and every release.
class OffscreenRenderAreaManager
{
public:
    OxBindings::Signal<OffscreenRenderTarget*> renderAreaAboutToBeReleased;
    OxBindings::Signal<OffscreenRenderTarget*> renderAreaCreated;

    // The deleter receives released targets' objects; it must outlive the manager.
    OffscreenRenderAreaManager(OxGpu::Device* device, OxGpuUtils::ResourceDeleter* deleter);
    // Destroys the remaining targets without signals.
    ~OffscreenRenderAreaManager();
    OffscreenRenderAreaManager(const OffscreenRenderAreaManager&) = delete;
    OffscreenRenderAreaManager& operator=(const OffscreenRenderAreaManager&) = delete;

    OffscreenRenderTarget* create(uint32_t index, uint32_t width, uint32_t height, float scale,
                                  uint32_t layers, uint32_t usageFlags);
    // Waits for the device, releases and creates the target again; a width or height of 0 is ignored.
    OffscreenRenderTarget* recreate(OffscreenRenderTarget* target, uint32_t width, uint32_t height,
                                    float scale, uint32_t layers, uint32_t usageFlags);
    void remove(OffscreenRenderTarget* target);
    OffscreenRenderTarget* find(uint32_t index) const;
    std::vector<OffscreenRenderTarget*> renderAreas() const;

private:
    OxGpu::Device* m_device;
    OxGpuUtils::ResourceDeleter* m_deleter;
    std::shared_ptr<spdlog::logger> m_logger;
    std::vector<std::unique_ptr<OffscreenRenderTarget>> m_targets;
};

} // namespace Lumora
