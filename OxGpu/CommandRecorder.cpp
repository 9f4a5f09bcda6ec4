/*
 * Drives one command buffer from begin to handover. The constructor creates a recorder through the
 * manager and begins its command buffer; copies, blits and barriers each look the recorder up
 * through record and do nothing when it returns null; finish ends the command buffer and passes
 * its handle to a new CommandBuffer. No record pointer is kept between calls: the object holds
 * handles, and the record is fetched again each time.
 */
#include <OxGpu/CommandRecorder.h>

#include <OxGpu/Device.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

CommandRecorder::CommandRecorder(VulkanResourceManager* manager, Handle<Device_t> device,
                                 const CommandRecorderOptions& options)
    : m_api(manager), m_device(device), m_commandRecorder(manager->createCommandRecorder(device, options)),
      m_level(options.level)
{
    // record also serves as the check that creation worked; with a null handle nothing is begun.
    if (VulkanCommandRecorder* recorder = record()) {
        if (VulkanCommandBuffer* commandBuffer = m_api->getCommandBuffer(recorder->commandBufferHandle))
            commandBuffer->begin();
    }
}

CommandRecorder::~CommandRecorder()
{
    release();
}

CommandRecorder::CommandRecorder(CommandRecorder&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_commandRecorder(std::exchange(other.m_commandRecorder, {})), m_level(other.m_level)
{
}

CommandRecorder& CommandRecorder::operator=(CommandRecorder&& other) noexcept
{
    if (this != &other) {
        // Drops the recorder held so far, but not its command buffer, which release leaves alone.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_commandRecorder = std::exchange(other.m_commandRecorder, {});
        m_level = other.m_level;
    }
    return *this;
}

void CommandRecorder::release()
{
    // Only the recorder's slot: the command buffer belongs to whoever received it from finish.
    if (m_commandRecorder.isValid())
        m_api->deleteCommandRecorder(m_commandRecorder);
    m_commandRecorder = {};
}

// Null for a recorder whose creation failed (already logged) and for one whose device is gone
// (its command buffer went with the device's pools): it records nothing.
VulkanCommandRecorder* CommandRecorder::record() const
{
    // The handle test comes first because a default or moved-from recorder has a null m_api, which
    // must not be reached.
    if (!m_commandRecorder.isValid() || !m_api->liveDevice(m_device, "OxGpu::CommandRecorder"))
        return nullptr;
    return m_api->getCommandRecorder(m_commandRecorder);
}

RenderPassCommandRecorder CommandRecorder::beginRenderPass(const RenderPassCommandRecorderOptions& options)
{
    // Without a usable recorder the caller gets a default pass recorder and no pass is begun.
    if (!record())
        return {};
    return RenderPassCommandRecorder(m_api, m_device,
                                     m_api->beginImplicitRenderPass(m_device, m_commandRecorder, options));
}

void CommandRecorder::copyBuffer(const BufferCopy& copy)
{
    if (VulkanCommandRecorder* recorder = record())
        recorder->copyBuffer(copy);
}

void CommandRecorder::copyBufferToTexture(const BufferToTextureCopy& copy)
{
    if (VulkanCommandRecorder* recorder = record())
        recorder->copyBufferToTexture(copy);
}

void CommandRecorder::copyTextureToTexture(const TextureToTextureCopy& copy)
{
    if (VulkanCommandRecorder* recorder = record())
        recorder->copyTextureToTexture(copy);
}

void CommandRecorder::blitTexture(const TextureBlitOptions& options)
{
    if (VulkanCommandRecorder* recorder = record())
        recorder->blitTexture(options);
}

void CommandRecorder::memoryBarrier(const MemoryBarrierOptions& options)
{
    if (VulkanCommandRecorder* recorder = record())
        recorder->memoryBarrier(options);
}

void CommandRecorder::textureMemoryBarrier(const TextureMemoryBarrierOptions& options)
{
    if (VulkanCommandRecorder* recorder = record())
        recorder->textureMemoryBarrier(options);
}

CommandBuffer CommandRecorder::finish()
{
    VulkanCommandRecorder* recorder = record();
    if (!recorder)
        return {};
    // Copied out now because release deletes the recorder this pointer refers to; reading the
    // handle afterwards would touch a deleted record.
    const Handle<CommandBuffer_t> commandBufferHandle = recorder->commandBufferHandle;
    if (VulkanCommandBuffer* commandBuffer = m_api->getCommandBuffer(commandBufferHandle))
        commandBuffer->finish();
    // The buffer now belongs to the caller: this recorder records nothing more and a second
    // finish hands out nothing, rather than a second owner of the same buffer.
    release();
    // release clears only the recorder handle, so m_api and m_device can still be passed on here.
    return CommandBuffer(m_api, m_device, commandBufferHandle);
}

// The returned recorder has already begun its command buffer, unless creation failed.
CommandRecorder Device::createCommandRecorder(const CommandRecorderOptions& options)
{
    return CommandRecorder(m_api, m_device, options);
}

} // namespace OxGpu
