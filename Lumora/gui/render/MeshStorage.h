#pragma once

#include <OxGpu/AccelerationStructure.h>
#include <OxGpu/AccelerationStructureOptions.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/Handle.h>

#include <array>
#include <memory>
#include <unordered_map>
#include <vector>

namespace spdlog {
class logger;
}

namespace Lumora {

class Buffer;
class Mesh;
class Renderer;

// What the draw code needs to bind and draw each mesh. The vertex and index buffers belong to
// the buffer storage; a mesh only refers to their handles, with per-frame offsets.
class MeshStorage
{
public:
    struct MeshResource
    {
        std::vector<OxGpu::Handle<OxGpu::Buffer_t>> vertexBuffers{1};
        std::vector<std::array<uint64_t, 2>> vertexBufferOffsets; // per buffer: frame 0, frame 1
        // Per buffer: the bytes it holds from the mesh's offset on, which no draw may read past.
        std::vector<uint64_t> vertexBufferBytes;
        uint32_t indexCount{0};
        uint32_t indexType{1}; // 32-bit indices
        OxGpu::Handle<OxGpu::Buffer_t> indexBuffer;
        std::array<uint64_t, 2> indexBufferOffsets{};
        bool hasIndexBuffer{false};
        uint32_t vertexCount{0};
        OxGpu::AccelerationStructure accelerationStructure;
        OxGpu::Buffer aabbBuffer;

        // False when a buffer the mesh names has no GPU buffer: such a mesh must not be drawn.
        bool drawable() const;
    };
    // One bottom-level build: the structure, its geometry with the buffers it reads, the ranges.
    struct BuildDescription
    {
        struct Range
        {
            uint32_t primitiveCount{0};
            uint32_t primitiveOffset{0};
            uint32_t firstVertex{0};
            uint32_t transformOffset{0};
        };
        OxGpu::Handle<OxGpu::AccelerationStructure_t> destination;
        std::vector<OxGpu::AccelerationStructureGeometry> geometries;
        OxGpu::Handle<OxGpu::Buffer_t> vertexData; // or the boxes
        OxGpu::Handle<OxGpu::Buffer_t> indexData;
        std::vector<Range> ranges;
    };
    using PendingBuild = std::vector<BuildDescription>;

    explicit MeshStorage(Renderer* renderer);
    ~MeshStorage();
    MeshStorage(const MeshStorage&) = delete;
    MeshStorage& operator=(const MeshStorage&) = delete;

    void add(Mesh* mesh);
    // Always a full rebuild.
    void update(Mesh* mesh);
    void remove(const Mesh* mesh);
    void clear();
    MeshResource* resource(const Mesh* mesh) const;

    // Bottom-level builds collected for the meshes' ray-tracing geometry; nothing records them yet.
    std::vector<PendingBuild> pendingBuilds;

private:
    void build(Mesh* mesh, MeshResource& record);
    void buildAccelerationStructure(const Mesh* mesh, MeshResource& record);
    void releaseResource(MeshResource& record);
    // Where frame 1's copy of a host-accessible buffer starts; 0 for every other buffer.
    uint64_t frameOffset(const Buffer* buffer) const;
    OxGpu::Handle<OxGpu::Buffer_t> bufferHandle(const Mesh* mesh, const Buffer* buffer) const;

    std::shared_ptr<spdlog::logger> m_logger;
    Renderer* m_renderer;
    std::unordered_map<const Mesh*, std::unique_ptr<MeshResource>> m_resources;
};

} // namespace Lumora
