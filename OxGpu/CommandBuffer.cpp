/*
 * Owns the handle of an already recorded command buffer and deletes it through the manager on
 * destruction or when another buffer is moved in. Construction creates nothing: it adopts the
 * handle that CommandRecorder::finish passes.
 */
#include <OxGpu/CommandBuffer.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

CommandBuffer::CommandBuffer(VulkanResourceManager* manager, Handle<Device_t> device,
                             Handle<CommandBuffer_t> commandBuffer)
    : m_api(manager), m_device(device), m_commandBuffer(commandBuffer)
{
}

CommandBuffer::~CommandBuffer()
{
    release();
}

CommandBuffer::CommandBuffer(CommandBuffer&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_commandBuffer(std::exchange(other.m_commandBuffer, {}))
{
}

CommandBuffer& CommandBuffer::operator=(CommandBuffer&& other) noexcept
{
    if (this != &other) {
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_commandBuffer = std::exchange(other.m_commandBuffer, {});
    }
    return *this;
}

void CommandBuffer::release()
{
    // A default or moved-from object has a null m_api, so the handle test must guard the call.
    if (m_commandBuffer.isValid())
        m_api->deleteCommandBuffer(m_commandBuffer);
    m_commandBuffer = {};
}

} // namespace OxGpu
