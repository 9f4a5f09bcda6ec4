/*
 * Declares the move-only owner of one GPU buffer, which converts to its plain handle where a call
 * needs one. A default-constructed object is null and may be destroyed, mapped or queried without
 * effect.
 */
#pragma once

#include <OxGpu/BufferOptions.h>
#include <OxGpu/Handle.h>
#include <OxGpu/MemoryHandle.h>

#include <cstdint>

namespace OxGpu {

class VulkanResourceManager;

class Buffer
{
public:
    Buffer() = default;
    Buffer(VulkanResourceManager* manager, Handle<Device_t> device, const BufferOptions& options,
           const void* initialData = nullptr);
    ~Buffer();
    Buffer(Buffer&& other) noexcept;
    Buffer& operator=(Buffer&& other) noexcept;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    Handle<Buffer_t> handle() const { return m_buffer; }
    bool isValid() const { return m_buffer.isValid(); }
    operator Handle<Buffer_t>() const { return m_buffer; }

    // Maps once and hands out the cached pointer; null for a null buffer or a failed mapping.
    void* map();
    void unmap();
    MemoryHandle externalMemoryHandle() const;
    uint64_t bufferDeviceAddress() const;

private:
    void release();

    // Borrowed, not owned: it must outlive this object, whose destructor calls it to delete the
    // buffer.
    VulkanResourceManager* m_api{nullptr};
    Handle<Device_t> m_device;
    Handle<Buffer_t> m_buffer;
    // Non-null only while mapped.
    void* m_mapped{nullptr};
};

} // namespace OxGpu
