/*
 * Keeps a list of heap-allocated offscreen targets and hands out raw pointers to them. A pointer
 * stays valid through recreate, which reuses the same object, and until remove or the manager's
 * destruction. Signals bracket the life of each texture: listeners hear of a release while the old
 * texture still exists, and of a creation once the new one does.
 */
#include <Lumora/gui/render/OffscreenRenderAreaManager.h>

#include <OxGpu/Device.h>
#include <OxUtils/Logger.h>

#include <algorithm>

namespace Lumora {

OffscreenRenderAreaManager::OffscreenRenderAreaManager(OxGpu::Device* device,
                                                       OxGpuUtils::ResourceDeleter* deleter)
    : m_device(device), m_deleter(deleter),
      m_logger(OxUtils::createLogger("offscreen renderarea manager", spdlog::level::warn))
{
}

OffscreenRenderAreaManager::~OffscreenRenderAreaManager() = default;

OffscreenRenderTarget* OffscreenRenderAreaManager::create(uint32_t index, uint32_t width, uint32_t height,
                                                          float scale, uint32_t layers, uint32_t usageFlags)
{
    auto target = std::make_unique<OffscreenRenderTarget>(m_device, m_deleter, index);
    target->create(width, height, scale, layers, usageFlags);
    OffscreenRenderTarget* created = m_targets.emplace_back(std::move(target)).get();
    renderAreaCreated.emit(created);
    return created;
}

OffscreenRenderTarget* OffscreenRenderAreaManager::recreate(OffscreenRenderTarget* target, uint32_t width,
                                                            uint32_t height, float scale, uint32_t layers,
                                                            uint32_t usageFlags)
{
    if (width == 0 || height == 0)
        return target;
    // No submitted work still uses the old texture when listeners are told to let go of it.
    m_device->waitUntilIdle();
    renderAreaAboutToBeReleased.emit(target);
    target->release();
    target->create(width, height, scale, layers, usageFlags);
    renderAreaCreated.emit(target);
    return target;
}

void OffscreenRenderAreaManager::remove(OffscreenRenderTarget* target)
{
    const auto it =
        std::find_if(m_targets.begin(), m_targets.end(),
                     [target](const std::unique_ptr<OffscreenRenderTarget>& t) { return t.get() == target; });
    // Null or a target of another manager matches no entry and is ignored without a signal.
    if (it == m_targets.end())
        return;
    renderAreaAboutToBeReleased.emit(target);
    target->release();
    // Destroys the object itself, so listeners must have dropped the pointer during the signal
    // above.
    m_targets.erase(it);
}

OffscreenRenderTarget* OffscreenRenderAreaManager::find(uint32_t index) const
{
    for (const auto& target : m_targets) {
        // create accepts duplicate indices; of two targets with index 3, the one created first is
        // found.
        if (target->offscreenIndex() == index)
            return target.get();
    }
    return nullptr;
}

std::vector<OffscreenRenderTarget*> OffscreenRenderAreaManager::renderAreas() const
{
    std::vector<OffscreenRenderTarget*> targets;
    for (const auto& target : m_targets)
        targets.push_back(target.get());
    return targets;
}

} // namespace Lumora
