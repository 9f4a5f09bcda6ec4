#pragma once

#include <OxGpu/Buffer.h>
#include <OxGpu/Handle.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace OxGpu {
class Device;
}
namespace OxGpuUtils {
class ResourceDeleter;
}

namespace Lumora {

// CPU-visible memory for uploads recorded into command buffers, owned by one thread. Uploads
// are packed into 2 MiB buffers tagged with the frame index they were made under; a buffer is
// only reused under the same frame index, once the frame's fence has been waited on.
class StagingContext
{
public:
    static constexpr uint64_t stagingBufferSize = 0x200000;

    struct Allocation
    {
        uint64_t offset{0};
        uint64_t size{0};
    };

    struct StagingBuffer
    {
        uint32_t frameTag{0};
        OxGpu::Buffer buffer;
        bool mapped{false};
        uint8_t* mappedData{nullptr};
        std::vector<Allocation> allocations;
        // stagingBufferSize, or more for a buffer made for one oversized upload; such a buffer
        // serves that upload only and is retired at the end of its frame.
        uint64_t capacity{stagingBufferSize};
    };

    struct StagedData
    {
        uint64_t offset{0};
        OxGpu::Handle<OxGpu::Buffer_t> buffer;
    };

    // The deleter receives every buffer the context gives up; it must outlive the context.
    StagingContext(OxGpu::Device* device, OxGpuUtils::ResourceDeleter* deleter);
    // Hands what it still holds to the deleter (see flush).
    ~StagingContext();
    StagingContext(const StagingContext&) = delete;
    StagingContext& operator=(const StagingContext&) = delete;

    // Copies the bytes into a staging buffer of the current frame index and says where they are.
    // The buffer stays valid until the context retires it (compact, flush). A null buffer
    // handle is returned, with nothing copied, when no buffer could be made or mapped.
    StagedData allocate(const void* data, uint64_t size);

    void setFrameIndex(uint32_t frameIndex) { m_frameIndex = frameIndex; }
    uint32_t frameIndex() const { return m_frameIndex; }

    // Gives every staging buffer to the deleter and empties the context.
    void flush();
    // End of a frame: keeps the last buffer of each frame tag, emptied, and retires the others.
    void compact();
    // Unmaps the buffer new uploads go to, so that the next upload starts a fresh one; done once
    // a frame's uploads are recorded.
    void closeCurrentBuffer();

    const std::vector<StagingBuffer>& stagingBuffers() const { return m_buffers; }
    // The buffer new uploads try first; null when there is none.
    const StagingBuffer* currentBuffer() const;
    OxGpuUtils::ResourceDeleter* deleter() const { return m_deleter; }

private:
    void retire(StagingBuffer& buffer);
    StagingBuffer* makeBuffer(uint64_t capacity);

    std::vector<StagingBuffer> m_buffers;
    std::optional<size_t> m_current;
    OxGpu::Device* m_device;
    OxGpuUtils::ResourceDeleter* m_deleter;
    uint32_t m_frameIndex{0};
};

} // namespace Lumora
