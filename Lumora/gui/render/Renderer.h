#pragma once

#include <Lumora/gui/render/BufferStorage.h>
#include <Lumora/gui/render/DefaultMaterialStorage.h>
#include <Lumora/gui/render/LightStorage.h>
#include <Lumora/gui/render/MeshStorage.h>
#include <Lumora/gui/render/ShaderProgramStorage.h>
#include <Lumora/gui/render/TextureStorage.h>

#include <OxFoundation/Object.h>
#include <OxGpu/Device.h>
#include <OxGpu/Queue.h>

#include <memory>

namespace spdlog {
class logger;
}
namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

class PerThreadGpuContexts;
class RenderAspectBase;
class StagingContext;
class TaskExecutor;

// The engine's renderer. It owns the device and what must live exactly as long as the device:
// the per-thread GPU contexts and the six GPU resource storages, which reach the device, the
// graphics queue, the deleter and the staging memory through it. GUI thread only.
class Renderer : public OxFoundation::Object
{
public:
    static constexpr uint32_t framesInFlight = 2;

    Renderer(RenderAspectBase* aspect, OxGpu::Device device, TaskExecutor* executor);
    ~Renderer() override;

    OxGpu::Device* device() { return &m_device; }
    OxGpu::Queue* graphicsQueue() { return &m_graphicsQueue; }
    PerThreadGpuContexts* perThreadContexts() { return m_contexts.get(); }
    // The calling thread's; null until the thread registered with the per-thread contexts.
    OxGpuUtils::ResourceDeleter* resourceDeleter() const;
    StagingContext* stagingContext() const;
    bool supportsRayTracing() const;

    BufferStorage* bufferStorage() { return &m_bufferStorage; }
    MeshStorage* meshStorage() { return &m_meshStorage; }
    TextureStorage* textureStorage() { return &m_textureStorage; }
    ShaderProgramStorage* shaderProgramStorage() { return &m_shaderProgramStorage; }
    DefaultMaterialStorage* materialStorage() { return &m_materialStorage; }
    LightStorage* lightStorage() { return &m_lightStorage; }
    TextureStorage::TextureResource* textureResource(const Texture* texture) const;

private:
    RenderAspectBase* m_aspect;
    OxGpu::Device m_device;
    OxGpu::Queue m_graphicsQueue;
    std::unique_ptr<PerThreadGpuContexts> m_contexts;
    BufferStorage m_bufferStorage;
    MeshStorage m_meshStorage;
    TextureStorage m_textureStorage;
    ShaderProgramStorage m_shaderProgramStorage;
    DefaultMaterialStorage m_materialStorage;
    LightStorage m_lightStorage;
    std::shared_ptr<spdlog::logger> m_logger;
};

} // namespace Lumora
