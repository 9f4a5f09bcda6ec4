/*
 * Packs upload bytes one behind the other into mapped staging buffers and returns the buffer
 * handle and offset of each upload. allocate tries the current buffer, then the first shared one
 * with the same frame tag and enough room, and makes a new one only when both fail. The current
 * buffer is remembered by index, since growing m_buffers can move its elements. compact and flush
 * give buffers up through retire, which leaves the emptied record for its caller to drop.
 */
#include <Lumora/gui/render/StagingContext.h>

#include <OxGpu/Device.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <cstring>
#include <unordered_set>

namespace Lumora {

namespace {

uint64_t usedBytes(const StagingContext::StagingBuffer& buffer)
{
    // Allocations lie in ascending order without gaps, so the end of the last one is the total:
    // uploads of 100 and 50 bytes give 100 + 50 = 150.
    if (buffer.allocations.empty())
        return 0;
    return buffer.allocations.back().offset + buffer.allocations.back().size;
}

// A buffer without allocations has room for anything it can hold at all.
bool hasRoom(const StagingContext::StagingBuffer& buffer, uint64_t size)
{
    return size <= buffer.capacity - usedBytes(buffer);
}

} // namespace

StagingContext::StagingContext(OxGpu::Device* device, OxGpuUtils::ResourceDeleter* deleter)
    : m_device(device), m_deleter(deleter)
{
}

StagingContext::~StagingContext()
{
    flush();
}

const StagingContext::StagingBuffer* StagingContext::currentBuffer() const
{
    return m_current ? &m_buffers[*m_current] : nullptr;
}

// The buffer keeps its place and its allocations, so handles already returned stay good. allocate
// may map it again under the same frame tag and append behind what it holds.
void StagingContext::closeCurrentBuffer()
{
    if (!m_current)
        return;
    StagingBuffer& current = m_buffers[*m_current];
    current.buffer.unmap();
    current.mapped = false;
    current.mappedData = nullptr;
    m_current.reset();
}

void StagingContext::retire(StagingBuffer& buffer)
{
    if (m_deleter)
        m_deleter->resourcesForCurrentFrame().buffers.push_back(std::move(buffer.buffer));
    else
        buffer.buffer = OxGpu::Buffer();
}

StagingContext::StagingBuffer* StagingContext::makeBuffer(uint64_t capacity)
{
    if (!m_device)
        return nullptr;
    OxGpu::BufferOptions options;
    options.label = "staging buffer";
    options.size = capacity;
    options.usage = uint32_t(OxGpu::BufferUsageFlagBits::TransferSrcBit);
    options.memoryUsage = OxGpu::MemoryUsage::CpuOnly;
    OxGpu::Buffer buffer = m_device->createBuffer(options);
    auto* mapped = static_cast<uint8_t*>(buffer.map());
    // The record is added only once mapping has worked, so a failure leaves m_buffers unchanged.
    if (!mapped)
        return nullptr;
    StagingBuffer& record = m_buffers.emplace_back();
    record.frameTag = m_frameIndex;
    record.buffer = std::move(buffer);
    record.mapped = true;
    record.mappedData = mapped;
    record.capacity = capacity;
    return &record;
}

StagingContext::StagedData StagingContext::allocate(const void* data, uint64_t size)
{
    StagingBuffer* target = nullptr;
    if (size > stagingBufferSize) {
        // Too big to share a buffer: a buffer of its own, never current, retired with its frame.
        std::optional<size_t> current = m_current;
        target = makeBuffer(size);
        m_current = current;
    } else {
        if (m_current) {
            StagingBuffer& current = m_buffers[*m_current];
            if (current.frameTag == m_frameIndex && hasRoom(current, size))
                target = &current;
            else
                closeCurrentBuffer();
        }
        // Reopens a closed buffer before making another. The capacity test keeps oversized buffers
        // out of the sharing.
        for (size_t i = 0; !target && i < m_buffers.size(); ++i) {
            StagingBuffer& candidate = m_buffers[i];
            if (candidate.frameTag != m_frameIndex || candidate.capacity != stagingBufferSize ||
                !hasRoom(candidate, size))
                continue;
            candidate.mappedData = static_cast<uint8_t*>(candidate.buffer.map());
            if (!candidate.mappedData)
                return {};
            candidate.mapped = true;
            m_current = i;
            target = &candidate;
        }
        if (!target) {
            target = makeBuffer(stagingBufferSize);
            if (target)
                m_current = m_buffers.size() - 1;
        }
    }
    if (!target)
        return {};

    // Read before the new allocation is pushed, which would otherwise count itself.
    const uint64_t offset = usedBytes(*target);
    target->allocations.push_back({offset, size});
    if (size != 0)
        std::memcpy(target->mappedData + offset, data, size);
    return {offset, target->buffer.handle()};
}

void StagingContext::flush()
{
    // Unmaps before the buffers are moved away, and resets the index that would otherwise point
    // into an emptied vector.
    closeCurrentBuffer();
    for (StagingBuffer& buffer : m_buffers)
        retire(buffer);
    m_buffers.clear();
}

void StagingContext::compact()
{
    if (m_buffers.empty())
        return;
    const StagingBuffer* current = currentBuffer();
    std::vector<StagingBuffer> kept;
    std::unordered_set<uint32_t> seenTags;
    std::optional<size_t> keptCurrentFromEnd;
    // Walk from the last buffer so that the last one of each tag stays.
    for (size_t i = m_buffers.size(); i-- > 0;) {
        StagingBuffer& buffer = m_buffers[i];
        const bool oversized = buffer.capacity != stagingBufferSize;
        // The size is tested first so that an oversized buffer doesn't claim its tag; the shared
        // buffer before it would then be retired as a duplicate.
        if (oversized || !seenTags.insert(buffer.frameTag).second) {
            if (&buffer == current) {
                buffer.buffer.unmap();
                current = nullptr;
            }
            retire(buffer);
            continue;
        }
        // Only the bookkeeping is emptied. The next upload under this tag overwrites from offset
        // 0, so the frame's fence must have been waited on by then.
        buffer.allocations.clear();
        if (&buffer == current)
            keptCurrentFromEnd = kept.size();
        kept.push_back(std::move(buffer));
    }
    m_buffers.clear();
    // kept is in reverse order, so it is read backwards to restore the original one. With tags 0,
    // 0, 1 and the second buffer current, kept holds the third and the second, keptCurrentFromEnd
    // is 1, and the current index becomes 2 - 1 - 1 = 0.
    for (size_t i = kept.size(); i-- > 0;)
        m_buffers.push_back(std::move(kept[i]));
    m_current.reset();
    if (keptCurrentFromEnd)
        m_current = m_buffers.size() - 1 - *keptCurrentFromEnd;
}

} // namespace Lumora
