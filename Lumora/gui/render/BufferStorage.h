#pragma once

#include <OxGpu/Buffer.h>
#include <OxGpu/BufferOptions.h>

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Lumora {

class Buffer;
class Renderer;

// The GPU buffer of every scene buffer. A host-accessible buffer gets one copy of its contents
// per frame in flight, frame f's at f x frameStride.
class BufferStorage
{
public:
    struct BufferResource
    {
        OxGpu::Buffer buffer;
        OxGpu::BufferOptions options; // the label is not kept
        // Distance between the frames' copies: the Buffer's size, rounded up to the device's
        // uniform-buffer offset alignment when the buffer is a uniform buffer, so that the
        // second copy can be bound.
        uint64_t frameStride{0};
    };
    using Entry = std::pair<Buffer*, BufferResource*>;

    explicit BufferStorage(Renderer* renderer);
    ~BufferStorage();
    BufferStorage(const BufferStorage&) = delete;
    BufferStorage& operator=(const BufferStorage&) = delete;

    void add(Buffer* buffer);
    void update(Buffer* buffer);
    void remove(const Buffer* buffer);
    void clear();
    BufferResource* resource(const Buffer* buffer) const;

    // Buffers whose data must be copied again, each once; the render algorithm takes the list
    // over and copies each buffer's data as it is then.
    std::vector<Entry> pendingUploads;
    // Host-accessible buffers with a Mapper, filled through it every frame.
    std::vector<Entry> mappedBuffers;

private:
    void createOrUpload(Buffer* buffer, BufferResource& record);
    void releaseResource(BufferResource& record);

    Renderer* m_renderer;
    std::unordered_map<const Buffer*, std::unique_ptr<BufferResource>> m_resources;
};

} // namespace Lumora
