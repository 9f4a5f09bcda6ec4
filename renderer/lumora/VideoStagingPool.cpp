/*
 * Lends persistently mapped staging buffers out as reference-counted FFmpeg buffers. An entry
 * moves from the free list through `take` into an FFmpeg buffer, whose release callback returns it
 * once the last reference is dropped. The entry's address travels as the opaque pointer, which is
 * how an FFmpeg buffer leads back to its GPU buffer.
 */
#include "VideoStagingPool.h"

#include <OxGpu/Device.h>

extern "C" {
#include <libavutil/buffer.h>
}

#include <algorithm>
#include <cassert>

namespace tvk::lumora {

VideoStagingPool::VideoStagingPool(OxGpu::Device& device, std::size_t bufferSize, std::size_t count)
    : m_bufferSize(bufferSize)
{
    OxGpu::BufferOptions options;
    options.label = "VideoPictureStaging";
    options.size = bufferSize;
    options.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::TransferSrcBit);
    options.memoryUsage = OxGpu::MemoryUsage::CpuOnly;
    for (std::size_t i = 0; i < count; ++i) {
        auto entry = std::make_unique<Entry>();
        entry->buffer = device.createBuffer(options);
        // Mapped for the buffer's whole life; a buffer that cannot be mapped is left out.
        entry->mapped = static_cast<uint8_t*>(entry->buffer.map());
        entry->pool = this;
        if (!entry->mapped)
            continue;
        // The raw pointer is taken before the move empties `entry`. It stays valid while
        // `m_entries` grows, since only the owning pointers are relocated.
        m_free.push_back(entry.get());
        m_entries.push_back(std::move(entry));
    }
}

VideoStagingPool::~VideoStagingPool()
{
    // A reference outliving the pool would run `giveBack` on a destroyed entry.
    assert(m_free.size() == m_entries.size() &&
           "VideoStagingPool::~VideoStagingPool: a picture still uses a buffer");
}

AVBufferRef* VideoStagingPool::take(std::size_t size)
{
    if (size > m_bufferSize)
        return nullptr;
    Entry* entry = nullptr;
    {
        std::lock_guard lock(m_mutex);
        if (m_free.empty())
            return nullptr;
        entry = m_free.back();
        m_free.pop_back();
    }
    AVBufferRef* buffer =
        av_buffer_create(entry->mapped, m_bufferSize, &VideoStagingPool::giveBack, entry, 0);
    // Without a reference no callback will ever run, so the entry goes back by hand. The lock
    // above must have ended by now: `giveBack` takes the same non-recursive mutex.
    if (!buffer)
        giveBack(entry, entry->mapped);
    return buffer;
}

void VideoStagingPool::giveBack(void* opaque, uint8_t*)
{
    auto* entry = static_cast<Entry*>(opaque);
    std::lock_guard lock(entry->pool->m_mutex);
    entry->pool->m_free.push_back(entry);
}

const OxGpu::Buffer* VideoStagingPool::stagingBuffer(const AVBufferRef* buffer) const
{
    if (!buffer)
        return nullptr;
    const void* opaque = av_buffer_get_opaque(buffer);
    const auto found =
        std::find_if(m_entries.begin(), m_entries.end(),
                     [&](const std::unique_ptr<Entry>& entry) { return entry.get() == opaque; });
    return found == m_entries.end() ? nullptr : &(*found)->buffer;
}

} // namespace tvk::lumora
