/*
 * Ties one GPU buffer's lifetime to a C++ object. The constructor has the manager create the
 * buffer, map and unmap reach the record behind the handle through that manager, and release
 * undoes the mapping before deleting the handle. Moves clear the source, so a handle is not
 * deleted twice.
 */
#include <OxGpu/Buffer.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <utility>

namespace OxGpu {

Buffer::Buffer(VulkanResourceManager* manager, Handle<Device_t> device, const BufferOptions& options,
               const void* initialData)
    : m_api(manager), m_device(device), m_buffer(manager->createBuffer(device, options, initialData))
{
}

Buffer::~Buffer()
{
    release();
}

// The mapping travels with the buffer: the source is left unmapped without unmapping anything.
Buffer::Buffer(Buffer&& other) noexcept
    : m_api(std::exchange(other.m_api, nullptr)), m_device(std::exchange(other.m_device, {})),
      m_buffer(std::exchange(other.m_buffer, {})), m_mapped(std::exchange(other.m_mapped, nullptr))
{
}

Buffer& Buffer::operator=(Buffer&& other) noexcept
{
    if (this != &other) {
        // Frees the buffer held so far; without it the old handle would be overwritten and never
        // deleted.
        release();
        m_api = std::exchange(other.m_api, nullptr);
        m_device = std::exchange(other.m_device, {});
        m_buffer = std::exchange(other.m_buffer, {});
        m_mapped = std::exchange(other.m_mapped, nullptr);
    }
    return *this;
}

void Buffer::release()
{
    // Must come first: unmap looks the record up through m_buffer, which the next steps delete and
    // clear.
    unmap();
    if (m_buffer.isValid())
        m_api->deleteBuffer(m_buffer);
    m_buffer = {};
}

void* Buffer::map()
{
    if (m_mapped)
        return m_mapped;
    if (VulkanBuffer* buffer = m_api ? m_api->getBuffer(m_buffer) : nullptr)
        m_mapped = buffer->map();
    return m_mapped;
}

void Buffer::unmap()
{
    if (!m_mapped)
        return;
    // m_api needs no null check: m_mapped is set only by map, which needs a manager, or by a move
    // that brings the manager along.
    if (VulkanBuffer* buffer = m_api->getBuffer(m_buffer))
        buffer->unmap();
    m_mapped = nullptr;
}

MemoryHandle Buffer::externalMemoryHandle() const
{
    const VulkanBuffer* buffer = m_api ? m_api->getBuffer(m_buffer) : nullptr;
    return buffer ? buffer->memoryHandle : MemoryHandle{};
}

uint64_t Buffer::bufferDeviceAddress() const
{
    const VulkanBuffer* buffer = m_api ? m_api->getBuffer(m_buffer) : nullptr;
    return buffer ? buffer->bufferDeviceAddress : 0;
}

} // namespace OxGpu
