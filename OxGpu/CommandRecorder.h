#pragma once

#include <OxGpu/BarrierOptions.h>
#include <OxGpu/CommandBuffer.h>
#include <OxGpu/CommandRecorderOptions.h>
#include <OxGpu/CopyOptions.h>
#include <OxGpu/Handle.h>
#include <OxGpu/RenderPassCommandRecorder.h>
#include <OxGpu/RenderPassCommandRecorderOptions.h>

namespace OxGpu {

class VulkanResourceManager;
struct VulkanCommandRecorder;

// Records copies, blits, barriers and render passes into one command buffer, from construction
// (recording begins at once) until finish hands the buffer over. A recorder whose creation
// failed holds a null handle and records nothing.
class CommandRecorder
{
public:
    CommandRecorder() = default;
    CommandRecorder(VulkanResourceManager* manager, Handle<Device_t> device,
                    const CommandRecorderOptions& options);
    ~CommandRecorder();
    CommandRecorder(CommandRecorder&& other) noexcept;
    CommandRecorder& operator=(CommandRecorder&& other) noexcept;
    CommandRecorder(const CommandRecorder&) = delete;
    CommandRecorder& operator=(const CommandRecorder&) = delete;

    Handle<CommandRecorder_t> handle() const { return m_commandRecorder; }
    bool isValid() const { return m_commandRecorder.isValid(); }
    CommandBufferLevel level() const { return m_level; }

    // The render pass and framebuffer come from the device's caches.
    RenderPassCommandRecorder beginRenderPass(const RenderPassCommandRecorderOptions& options);
    void copyBuffer(const BufferCopy& copy);
    void copyBufferToTexture(const BufferToTextureCopy& copy);
    void copyTextureToTexture(const TextureToTextureCopy& copy);
    void blitTexture(const TextureBlitOptions& options);
    void memoryBarrier(const MemoryBarrierOptions& options);
    void textureMemoryBarrier(const TextureMemoryBarrierOptions& options);
    // Ends recording; the command buffer goes to the caller, who submits and later destroys it.
    // The recorder is null afterwards.
    CommandBuffer finish();

private:
    VulkanCommandRecorder* record() const;
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<CommandRecorder_t> m_commandRecorder;
    CommandBufferLevel m_level{CommandBufferLevel::Primary};
};

} // namespace OxGpu
