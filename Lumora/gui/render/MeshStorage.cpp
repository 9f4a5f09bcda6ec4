/*
 * Resolves meshes into what a draw needs: buffer handles, offsets for two frames, byte ranges and
 * counts. Where ray tracing is supported, it also creates a bottom-level acceleration structure
 * and queues its build in pendingBuilds. Vertex and index buffers belong to the buffer storage,
 * and only their handles are copied, so they need their GPU buffers before a mesh is built here.
 * Update, remove and clear first release what the record owns, which also withdraws a build still
 * queued for it.
 */
#include "MeshStorage.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxGpuUtils/ResourceDeleter.h>
#include <OxUtils/Logger.h>

#include <spdlog/logger.h>

#include <algorithm>
#include <cstring>

namespace Lumora {

namespace {

// The bytes a buffer holds: its data, when it has any (its size only ever grows, so after
// shorter data it also counts stale bytes); else its size, filled through a Mapper or the GPU.
uint64_t bytesHeld(const Buffer& buffer)
{
    const uint64_t data = buffer.data.get().size();
    return data != 0 ? data : buffer.size.get();
}

} // namespace

bool MeshStorage::MeshResource::drawable() const
{
    // One unresolved vertex buffer is enough to make the mesh undrawable, while an empty list
    // passes. The separate flag tells a mesh without an index buffer, which is fine, from one
    // whose index buffer has no GPU buffer.
    return std::all_of(vertexBuffers.begin(), vertexBuffers.end(),
                       [](const auto& handle) { return handle.isValid(); }) &&
           (!hasIndexBuffer || indexBuffer.isValid());
}

MeshStorage::MeshStorage(Renderer* renderer)
    : m_logger(OxUtils::createLogger("mesh", spdlog::level::debug)), m_renderer(renderer)
{
}

MeshStorage::~MeshStorage() = default;

void MeshStorage::add(Mesh* mesh)
{
    auto& record = m_resources[mesh];
    if (!record)
        record = std::make_unique<MeshResource>();
    build(mesh, *record);
}

void MeshStorage::update(Mesh* mesh)
{
    MeshResource* record = resource(mesh);
    if (!record) {
        m_logger->warn("Unable to find renderer resource for Mesh {}", mesh->objectName);
        return;
    }
    // Must come before the rebuild: build() assigns a new acceleration structure, after which the
    // old handle could no longer be used to find its queued build.
    releaseResource(*record);
    build(mesh, *record);
}

void MeshStorage::remove(const Mesh* mesh)
{
    auto it = m_resources.find(mesh);
    if (it == m_resources.end()) {
        // A removed mesh may already be destroyed: only its address can be shown.
        m_logger->warn("Unable to find renderer resource for Mesh {}", static_cast<const void*>(mesh));
        return;
    }
    // Erasing destroys the record, so its GPU objects have to be moved to the deleter first.
    releaseResource(*it->second);
    m_resources.erase(it);
}

void MeshStorage::clear()
{
    for (auto& [mesh, record] : m_resources)
        releaseResource(*record);
    m_resources.clear();
}

MeshStorage::MeshResource* MeshStorage::resource(const Mesh* mesh) const
{
    auto it = m_resources.find(mesh);
    return it == m_resources.end() ? nullptr : it->second.get();
}

// Null buffers and buffers without a GPU buffer give a warning and an empty handle instead of
// stopping the build; drawable() then reports false for the mesh.
OxGpu::Handle<OxGpu::Buffer_t> MeshStorage::bufferHandle(const Mesh* mesh, const Buffer* buffer) const
{
    const BufferStorage::BufferResource* record =
        buffer ? m_renderer->bufferStorage()->resource(buffer) : nullptr;
    if (!record || !record->buffer.isValid()) {
        m_logger->warn("Mesh {} uses buffer {} that has no GPU buffer; the mesh is not drawn",
                       mesh->objectName, buffer ? buffer->objectName : std::string("(null)"));
        return {};
    }
    return record->buffer.handle();
}

void MeshStorage::build(Mesh* mesh, MeshResource& record)
{
    const std::vector<Buffer*>& vertexBuffers = mesh->vertexBuffers.get();
    const std::vector<uint64_t>& offsets = mesh->vertexBufferOffsets.get();
    const size_t count = vertexBuffers.size();
    // Resizing all three arrays together keeps them parallel, also when an update leaves the mesh
    // with fewer buffers.
    record.vertexBuffers.resize(count);
    record.vertexBufferOffsets.resize(count);
    record.vertexBufferBytes.resize(count);
    for (size_t i = 0; i < count; ++i) {
        const Buffer* buffer = vertexBuffers[i];
        record.vertexBuffers[i] = bufferHandle(mesh, buffer);
        // The offset list may be shorter than the buffer list; missing entries count as 0.
        const uint64_t offset = i < offsets.size() ? offsets[i] : 0;
        // One offset per frame: with offset 64 and a frame stride of 256 the pair is 64 and 320.
        // For a buffer that is not host visible both are 64.
        record.vertexBufferOffsets[i] = {offset, offset + frameOffset(buffer)};
        const uint64_t held = buffer ? bytesHeld(*buffer) : 0;
        // Guards the unsigned subtraction: 100 bytes held with an offset of 120 gives 0 instead of
        // wrapping to a huge number.
        record.vertexBufferBytes[i] = held > offset ? held - offset : 0;
    }

    const Buffer* indexBuffer = mesh->indexBuffer.get();
    record.hasIndexBuffer = indexBuffer != nullptr;
    if (indexBuffer) {
        record.indexBuffer = bufferHandle(mesh, indexBuffer);
        record.indexBufferOffsets = {0, frameOffset(indexBuffer)};
        // Four bytes per index: 120 bytes make 30 indices.
        record.indexCount = uint32_t(bytesHeld(*indexBuffer) / 4);
    } else {
        // Without indices, the count comes from the first per-vertex layout whose binding exists:
        // 360 bytes at stride 12 make 30 vertices. It starts at 0, which stays if no layout fits,
        // the stride is 0 or the buffer is null.
        record.vertexCount = 0;
        for (const OxGpu::VertexBufferLayout& layout : mesh->vertexFormat.get().buffers) {
            // Instance-rate layouts say nothing about the vertex count, and the binding check
            // keeps the index into `vertexBuffers` in range.
            if (layout.inputRate != OxGpu::VertexRate::Vertex || layout.binding >= count)
                continue;
            if (layout.stride == 0) {
                m_logger->warn("Mesh {} has a per-vertex layout of stride 0; it has no vertices",
                               mesh->objectName);
            } else if (const Buffer* buffer = vertexBuffers[layout.binding]) {
                record.vertexCount = uint32_t(bytesHeld(*buffer) / layout.stride);
            }
            // The first matching layout settles it, even when it gave no count.
            break;
        }
        record.indexCount = 0;
    }
    record.indexType = 1;

    if (m_renderer->supportsRayTracing())
        buildAccelerationStructure(mesh, record);
}

// Distance from the first frame's data to the second's. It is 0 for null or device-only buffers,
// which have the same offset in both frames; a host-visible buffer without a record falls back to
// its size.
uint64_t MeshStorage::frameOffset(const Buffer* buffer) const
{
    if (!buffer || !buffer->hostVisible.get())
        return 0;
    const BufferStorage::BufferResource* record = m_renderer->bufferStorage()->resource(buffer);
    return record ? record->frameStride : buffer->size.get();
}

// Handles triangles or boxes; geometry of neither kind returns before anything is created or
// queued. The structure made here has no contents until the queued build has run.
void MeshStorage::buildAccelerationStructure(const Mesh* mesh, MeshResource& record)
{
    OxGpu::Device& device = *m_renderer->device();
    BuildDescription build;
    uint32_t primitives = 0;
    const auto& geometry = mesh->accelerationStructureGeometry.get();
    if (const auto* triangles = std::get_if<Mesh::TriangleData>(&geometry)) {
        primitives = (triangles->maxVertexIndex + 1) / 3;
        build.vertexData = bufferHandle(mesh, triangles->vertexBuffer);
        // Left unset for unindexed triangles, in step with IndexType::None below.
        if (triangles->indexBuffer)
            build.indexData = bufferHandle(mesh, triangles->indexBuffer);
        build.geometries.push_back(
            {.geometry =
                 OxGpu::AccelerationStructureGeometryTrianglesData{
                     .vertexFormat = triangles->positionFormat,
                     .vertexStride = triangles->vertexStride,
                     .maxVertex = triangles->maxVertexIndex,
                     .indexType = triangles->indexBuffer ? OxGpu::IndexType::Uint32 : OxGpu::IndexType::None},
             .maxPrimitiveCount = primitives});
    } else if (const auto* boxes = std::get_if<Mesh::AABBData>(&geometry)) {
        primitives = uint32_t(boxes->boxes.size());
        const uint64_t size = boxes->boxes.size() * sizeof(Mesh::AABBData::Box);
        // Vulkan does not allow buffers of size 0, so an empty box list ends here without a
        // structure.
        if (size == 0)
            return;
        OxGpu::BufferOptions options;
        options.size = size;
        options.usage = 0xA0003; // transfer source and destination, device address, build input
        options.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
        record.aabbBuffer = device.createBuffer(options);
        if (void* mapped = record.aabbBuffer.map()) {
            std::memcpy(mapped, boxes->boxes.data(), size);
            record.aabbBuffer.unmap();
        }
        // Boxes travel in the field that triangles use for their vertices.
        build.vertexData = record.aabbBuffer.handle();
        // A Vulkan box is two corners of three floats, 24 bytes, so Box must have exactly that
        // size for the copied array to be read correctly; three boxes take 72 bytes.
        build.geometries.push_back({.geometry = OxGpu::AccelerationStructureGeometryAabbsData{.stride = 24},
                                    .maxPrimitiveCount = primitives});
    } else {
        return;
    }
    OxGpu::AccelerationStructureOptions options;
    options.type = OxGpu::AccelerationStructureType::BottomLevel;
    options.flags = 0x4; // prefer fast trace
    options.geometries = build.geometries;
    record.accelerationStructure = device.createAccelerationStructure(options);
    // This handle is also the key by which releaseResource finds the queued build again.
    build.destination = record.accelerationStructure.handle();
    build.ranges.push_back({.primitiveCount = primitives});
    pendingBuilds.push_back({std::move(build)});
}

void MeshStorage::releaseResource(MeshResource& record)
{
    if (record.accelerationStructure.isValid()) {
        const auto handle = record.accelerationStructure.handle();
        // A queued build would otherwise write to a structure already given up. Looking at the
        // front is enough, since entries are queued here with a single build each.
        std::erase_if(pendingBuilds, [handle](const PendingBuild& builds) {
            return !builds.empty() && builds.front().destination == handle;
        });
        // Handed over rather than destroyed at once, because submitted frames may still use it.
        m_renderer->resourceDeleter()->resourcesForCurrentFrame().accelerationStructures.push_back(
            std::move(record.accelerationStructure));
    }
    // Only box geometry creates this buffer, so for triangle meshes there is nothing to hand over.
    if (record.aabbBuffer.isValid())
        m_renderer->resourceDeleter()->resourcesForCurrentFrame().buffers.push_back(
            std::move(record.aabbBuffer));
}

} // namespace Lumora
