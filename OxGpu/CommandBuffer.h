#pragma once

#include <OxGpu/Handle.h>

namespace OxGpu {

class VulkanResourceManager;

// A finished recording, ready to submit. Destroy it only after the GPU is done with it.
class CommandBuffer
{
public:
    CommandBuffer() = default;
    CommandBuffer(VulkanResourceManager* manager, Handle<Device_t> device,
                  Handle<CommandBuffer_t> commandBuffer);
    ~CommandBuffer();
    CommandBuffer(CommandBuffer&& other) noexcept;
    CommandBuffer& operator=(CommandBuffer&& other) noexcept;
    CommandBuffer(const CommandBuffer&) = delete;
    CommandBuffer& operator=(const CommandBuffer&) = delete;

    Handle<CommandBuffer_t> handle() const { return m_commandBuffer; }
    bool isValid() const { return m_commandBuffer.isValid(); }
    operator Handle<CommandBuffer_t>() const { return m_commandBuffer; }

private:
    void release();

    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<CommandBuffer_t> m_commandBuffer;
};

} // namespace OxGpu
