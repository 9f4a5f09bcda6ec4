#include "Renderer.h"

#include <Lumora/gui/render/PerThreadGpuContexts.h>

#include <OxGpu/Adapter.h>
#include <OxUtils/Logger.h>

#include <spdlog/logger.h>

namespace Lumora {

Renderer::Renderer(RenderAspectBase* aspect, OxGpu::Device device, TaskExecutor* executor)
    : m_aspect(aspect), m_device(std::move(device)),
      m_contexts(std::make_unique<PerThreadGpuContexts>(&m_device, executor)), m_bufferStorage(this),
      m_meshStorage(this), m_textureStorage(this), m_shaderProgramStorage(this), m_materialStorage(this),
      m_lightStorage(this), m_logger(OxUtils::createLogger("renderer", spdlog::level::debug))
{
    objectName = "Lumora Vulkan Renderer";
    for (const OxGpu::Queue& queue : m_device.queues()) {
        if (queue.handle().isValid() && (queue.flags() & 0x1)) {
            m_graphicsQueue = queue;
            break;
        }
    }
}

Renderer::~Renderer()
{
    if (!m_device.isValid())
        return;
    m_device.waitUntilIdle();
    // Without a registered thread there is no deleter: the storages then destroy their objects
    // with themselves, before the device goes.
    if (resourceDeleter()) {
        m_lightStorage.clear();
        m_meshStorage.clear();
        m_textureStorage.clear();
        m_shaderProgramStorage.clear();
        m_materialStorage.clear();
        m_bufferStorage.clear();
        m_contexts->destroyAll();
    }
}

OxGpuUtils::ResourceDeleter* Renderer::resourceDeleter() const
{
    return m_contexts->currentResourceDeleter();
}

StagingContext* Renderer::stagingContext() const
{
    return m_contexts->currentStagingContext();
}

bool Renderer::supportsRayTracing() const
{
    const OxGpu::Adapter* adapter = m_device.adapter();
    return adapter && adapter->features().rayTracingPipeline;
}

TextureStorage::TextureResource* Renderer::textureResource(const Texture* texture) const
{
    return m_textureStorage.resource(texture);
}

} // namespace Lumora
