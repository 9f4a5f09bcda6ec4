#pragma once

#include <OxGpu/Buffer.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

struct AVBufferRef;

namespace OxGpu {
class Device;
}

namespace tvk::lumora {

// Host-visible staging buffers that the decoding thread converts pictures straight into, so that
// a picture is neither allocated nor copied again before its upload copies it into a texture.
// Made and destroyed on the GUI thread, after every buffer it handed out has been given back;
// taking and giving back are thread-safe.
class VideoStagingPool
{
public:
    VideoStagingPool(OxGpu::Device& device, std::size_t bufferSize, std::size_t count);
    VideoStagingPool(const VideoStagingPool&) = delete;
    VideoStagingPool& operator=(const VideoStagingPool&) = delete;
    ~VideoStagingPool();

    // A free buffer of at least `size` bytes as an FFmpeg buffer, given back when its last
    // reference is dropped; null when none is free or the buffers are smaller.
    AVBufferRef* take(std::size_t size);
    // The staging buffer behind an FFmpeg buffer from `take`; null for any other buffer.
    const OxGpu::Buffer* stagingBuffer(const AVBufferRef* buffer) const;
    std::size_t bufferSize() const { return m_bufferSize; }

private:
    struct Entry
    {
        OxGpu::Buffer buffer;
        uint8_t* mapped = nullptr;
        VideoStagingPool* pool = nullptr;
    };
    static void giveBack(void* opaque, uint8_t* data);

    std::size_t m_bufferSize;
    std::vector<std::unique_ptr<Entry>> m_entries;
    std::mutex m_mutex;
    std::vector<Entry*> m_free; // guarded by m_mutex
};

} // namespace tvk::lumora
