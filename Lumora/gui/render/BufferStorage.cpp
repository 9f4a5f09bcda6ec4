/*
 * Keeps a GPU buffer in step with each registered scene buffer and queues the copies a frame still
 * has to make. add and update both end in createOrUpload, which replaces the GPU buffer when its
 * size, usage, memory or export setting has changed and otherwise may list it for upload. The two
 * public lists hold raw pointers to records owned by m_resources, so releaseResource takes a
 * record off both before it is erased. Old GPU buffers go to the renderer's deleter, since
 * submitted frames may still read them.
 */
#include "BufferStorage.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxGpu/Adapter.h>
#include <OxGpuUtils/ResourceDeleter.h>

#include <algorithm>

namespace Lumora {

namespace {

constexpr OxGpu::Flags uniformBufferUsage = 0x10;
constexpr OxGpu::Flags exportableHandleType = 0x1; // opaque file descriptor, this platform's handle

uint64_t frameStrideOf(const Buffer& buffer, const OxGpu::Device& device)
{
    const uint64_t size = buffer.size.get();
    if (!(buffer.usage.get() & uniformBufferUsage) || !device.adapter())
        return size;
    // The floor of 1 keeps the division defined if the device reports 0. With an alignment of 64,
    // a size of 100 gives 163 / 64 = 2 and so 128, while 128 stays 128.
    const uint64_t alignment =
        std::max<uint64_t>(device.adapter()->properties().limits.minUniformBufferOffsetAlignment, 1);
    return (size + alignment - 1) / alignment * alignment;
}

bool listed(const std::vector<BufferStorage::Entry>& entries, const Buffer* buffer)
{
    return std::any_of(entries.begin(), entries.end(),
                       [buffer](const BufferStorage::Entry& entry) { return entry.first == buffer; });
}

void eraseEntries(std::vector<BufferStorage::Entry>& entries, const BufferStorage::BufferResource* record)
{
    std::erase_if(entries, [record](const BufferStorage::Entry& entry) { return entry.second == record; });
}

} // namespace

BufferStorage::BufferStorage(Renderer* renderer) : m_renderer(renderer) {}

BufferStorage::~BufferStorage() = default;

void BufferStorage::add(Buffer* buffer)
{
    // Adding a buffer twice reuses its record and acts as an update. The record sits behind a
    // unique_ptr, so growth of the map does not move it away from the lists' pointers.
    auto& record = m_resources[buffer];
    if (!record)
        record = std::make_unique<BufferResource>();
    createOrUpload(buffer, *record);
}

void BufferStorage::update(Buffer* buffer)
{
    if (BufferResource* record = resource(buffer))
        createOrUpload(buffer, *record);
}

void BufferStorage::remove(const Buffer* buffer)
{
    auto it = m_resources.find(buffer);
    if (it == m_resources.end())
        return;
    // Has to come before the erase, which would leave the lists pointing at a destroyed record.
    releaseResource(*it->second);
    m_resources.erase(it);
}

void BufferStorage::clear()
{
    for (auto& [buffer, record] : m_resources)
        releaseResource(*record);
    m_resources.clear();
}

BufferStorage::BufferResource* BufferStorage::resource(const Buffer* buffer) const
{
    auto it = m_resources.find(buffer);
    return it == m_resources.end() ? nullptr : it->second.get();
}

void BufferStorage::createOrUpload(Buffer* buffer, BufferResource& record)
{
    OxGpu::Device& device = *m_renderer->device();
    const bool hostAccessible = buffer->hostVisible.get();
    const uint64_t frameStride = hostAccessible ? frameStrideOf(*buffer, device) : buffer->size.get();
    // A 100-byte uniform buffer with an alignment of 256 gets a stride of 256 and a size of 512,
    // its second copy starting at 256. Without host access there is a single copy.
    const uint64_t size = hostAccessible ? 2 * frameStride : frameStride;
    const OxGpu::Flags handleType = buffer->exportable.get() ? exportableHandleType : 0;

    const bool recreate = !record.buffer.isValid() || record.options.size != size ||
                          record.options.usage != buffer->usage.get() ||
                          record.options.memoryUsage != buffer->memoryUsage.get() ||
                          record.options.externalMemoryHandleType != handleType;
    if (recreate) {
        // Also drops an upload queued for the old buffer; the new one is created from the current
        // data.
        releaseResource(record);
        record.options = OxGpu::BufferOptions{};
        record.options.size = size;
        record.options.usage = buffer->usage.get();
        record.options.memoryUsage = buffer->memoryUsage.get();
        record.options.externalMemoryHandleType = handleType;
        record.frameStride = frameStride;
        // Vulkan has no empty buffers: one of size 0 stays without a GPU buffer until it grows.
        if (size == 0)
            return;
        OxGpu::BufferOptions options = record.options;
        options.label = buffer->objectName;
        const OxUtils::ByteArray& data = buffer->data.get();
        const std::vector<uint64_t> extraOffsets =
            hostAccessible ? std::vector<uint64_t>{frameStride} : std::vector<uint64_t>{};
        record.buffer = Render::createBuffer(device, *m_renderer->graphicsQueue(), data.data(), data.size(),
                                             options, extraOffsets);
        // A new buffer has its own exported handle, so it is published after each re-creation.
        if (handleType)
            buffer->externalMemoryHandle.set(record.buffer.externalMemoryHandle());
    } else if (!buffer->mapper.get().map && !listed(pendingUploads, buffer)) {
        // One upload per buffer, made of its data as it is when the frame records it: two
        // copies into the same bytes in one frame would race (changes pile up while frames are
        // skipped, as for a window without area).
        pendingUploads.emplace_back(buffer, &record);
    }

    // Re-creation took the buffer off this list, so it is entered again here, and listed()
    // prevents a second entry.
    if (hostAccessible && buffer->mapper.get().map && !listed(mappedBuffers, buffer))
        mappedBuffers.emplace_back(buffer, &record);
}

void BufferStorage::releaseResource(BufferResource& record)
{
    eraseEntries(pendingUploads, &record);
    eraseEntries(mappedBuffers, &record);
    if (record.buffer.isValid())
        m_renderer->resourceDeleter()->resourcesForCurrentFrame().buffers.push_back(std::move(record.buffer));
}

} // namespace Lumora
