/*
 * These tests check the records that the mesh storage derives from a Mesh: buffer handles, one
 * offset per frame, vertex or index counts, and whether the mesh can be drawn. A test makes
 * buffers through the fixture, which also puts them in the buffer storage, and then adds a mesh
 * that refers to them. The order matters, because the mesh record takes its handles from the
 * buffer storage at the moment of the mesh's add or update. Records are read back by reference, so
 * a later update shows through the reference a test already holds. Expected warnings are looked up
 * in the captured log.
 */
#include "RendererFixture.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>

#include <gtest/gtest.h>

using namespace Lumora;

namespace {

constexpr OxGpu::Flags vertexUsage = 0x80 | 0x2;
constexpr OxGpu::Flags indexUsage = 0x40 | 0x2;

class GpuMeshStorage : public RendererFixture
{
protected:
    // With stored false the buffer exists on the CPU side alone, and the buffer storage has no
    // record for it.
    Buffer* makeBuffer(OxGpu::MemoryUsage memory, OxGpu::Flags usage, size_t size, bool stored = true)
    {
        // Held by pointer, so the addresses handed out stay valid when the vector grows.
        buffers.push_back(std::make_unique<Buffer>(OxUtils::ByteArray(size, 7)));
        Buffer* buffer = buffers.back().get();
        // The count is taken after the push, so a test's first buffer is named "buffer 1"; a
        // warning text below depends on that.
        buffer->objectName = "buffer " + std::to_string(buffers.size());
        buffer->memoryUsage.set(memory);
        buffer->usage.set(usage);
        if (stored)
            renderer->bufferStorage()->add(buffer);
        return buffer;
    }
    static OxGpu::VertexOptions layouts(std::vector<OxGpu::VertexBufferLayout> buffers)
    {
        OxGpu::VertexOptions format;
        format.buffers = std::move(buffers);
        return format;
    }
    // The reference points into the storage rather than at a copy, so it must not be used after
    // the mesh is removed.
    MeshStorage::MeshResource& add(Mesh& mesh)
    {
        renderer->meshStorage()->add(&mesh);
        MeshStorage::MeshResource* record = renderer->meshStorage()->resource(&mesh);
        EXPECT_NE(record, nullptr);
        return *record;
    }
    // The buffer must already be in the buffer storage, since its record is used without a check.
    OxGpu::Handle<OxGpu::Buffer_t> gpuBuffer(const Buffer* buffer)
    {
        return renderer->bufferStorage()->resource(buffer)->buffer.handle();
    }

    std::vector<std::unique_ptr<Buffer>> buffers;
};

// A CpuToGpu buffer holds one copy of its data per frame, back to back, while a GpuOnly buffer
// holds one copy that both frames read. The second frame's offset into the host buffer is
// therefore its size plus the mesh's offset.
TEST_F(GpuMeshStorage, OffsetsPerVertexBufferAndFrame)
{
    Mesh mesh;
    Buffer* hostVertices = makeBuffer(OxGpu::MemoryUsage::CpuToGpu, vertexUsage, 48);
    Buffer* gpuVertices = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 48);
    mesh.vertexBuffers.set({hostVertices, gpuVertices});
    // One offset for two buffers: the second buffer falls back to offset 0.
    mesh.vertexBufferOffsets.set({12});
    mesh.vertexFormat.set(layouts({{0, 12, OxGpu::VertexRate::Vertex}}));

    const MeshStorage::MeshResource& record = add(mesh);
    ASSERT_EQ(record.vertexBuffers.size(), 2u);
    EXPECT_EQ(record.vertexBuffers[0], gpuBuffer(hostVertices));
    EXPECT_EQ(record.vertexBuffers[1], gpuBuffer(gpuVertices));
    // 12 for frame 0, and 48 + 12 = 60 for frame 1.
    EXPECT_EQ(record.vertexBufferOffsets[0], (std::array<uint64_t, 2>{12, 60}));
    EXPECT_EQ(record.vertexBufferOffsets[1], (std::array<uint64_t, 2>{0, 0}));
    EXPECT_FALSE(record.hasIndexBuffer);
    // 48 bytes / stride 12 = 4: the count comes from the whole buffer, and the offset of 12 is not
    // taken off first.
    EXPECT_EQ(record.vertexCount, 4u);
    EXPECT_EQ(record.indexCount, 0u);
    EXPECT_TRUE(record.drawable());
}

// Two layouts have to be passed over before one gives a count: the first advances per instance,
// the second names a binding beyond the two buffers. The third gives 36 / 12 = 3. Counting from
// the instance layout would have given 64 / 16 = 4.
TEST_F(GpuMeshStorage, VertexCountFromTheFirstPerVertexLayout)
{
    Mesh mesh;
    Buffer* instances = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 64);
    Buffer* positions = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 36);
    mesh.vertexBuffers.set({instances, positions});
    mesh.vertexFormat.set(layouts({{0, 16, OxGpu::VertexRate::Instance},
                                   {5, 4, OxGpu::VertexRate::Vertex}, // no buffer at binding 5
                                   {1, 12, OxGpu::VertexRate::Vertex}}));
    EXPECT_EQ(add(mesh).vertexCount, 3u);
}

// A stride of 0 cannot divide the buffer size, so the count becomes 0 and the log names the mesh.
TEST_F(GpuMeshStorage, StrideZeroHasNoVerticesAndWarns)
{
    Mesh mesh;
    mesh.objectName = "flat";
    mesh.vertexBuffers.set({makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 36)});
    mesh.vertexFormat.set(layouts({{0, 0, OxGpu::VertexRate::Vertex}}));
    EXPECT_EQ(add(mesh).vertexCount, 0u);
    EXPECT_NE(log.text().find("warning: Mesh flat has a per-vertex layout of stride 0"), std::string::npos)
        << log.text();
}

// With an index buffer the record counts indices instead of vertices, and the index buffer gets
// per-frame offsets just as vertex buffers do.
TEST_F(GpuMeshStorage, HostAccessibleIndexBuffer)
{
    Mesh mesh;
    mesh.vertexBuffers.set({makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 36)});
    mesh.vertexFormat.set(layouts({{0, 12, OxGpu::VertexRate::Vertex}}));
    Buffer* indices = makeBuffer(OxGpu::MemoryUsage::CpuToGpu, indexUsage, 24);
    mesh.indexBuffer.set(indices);

    const MeshStorage::MeshResource& record = add(mesh);
    EXPECT_TRUE(record.hasIndexBuffer);
    EXPECT_EQ(record.indexBuffer, gpuBuffer(indices));
    // 24 bytes make 6 indices, so an index takes 4 bytes here.
    EXPECT_EQ(record.indexCount, 6u);
    EXPECT_EQ(record.indexType, 1u);
    // The second frame's copy starts right after the first one's 24 bytes.
    EXPECT_EQ(record.indexBufferOffsets, (std::array<uint64_t, 2>{0, 24}));
    // The vertex buffer would give 36 / 12 = 3, but an indexed mesh leaves the vertex count at 0.
    EXPECT_EQ(record.vertexCount, 0u);
}

// A missing GPU buffer does not stop the mesh from getting a record. The slot keeps an invalid
// handle, which makes the record undrawable until a later update finds the buffer.
TEST_F(GpuMeshStorage, BufferWithoutGpuBufferMakesTheMeshUndrawable)
{
    Mesh mesh;
    mesh.objectName = "orphan";
    Buffer* unstored = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 36, false);
    mesh.vertexBuffers.set({unstored});
    const MeshStorage::MeshResource& record = add(mesh);
    EXPECT_FALSE(record.vertexBuffers[0].isValid());
    EXPECT_FALSE(record.drawable());
    // The doubled word is intended: the first belongs to the message, the second to the buffer's
    // name.
    EXPECT_NE(log.text().find("warning: Mesh orphan uses buffer buffer 1 that has no GPU buffer"),
              std::string::npos)
        << log.text();

    // Adding the buffer comes first, as the mesh update looks its handle up again. The record is
    // the same object, so the reference taken above sees the change.
    renderer->bufferStorage()->add(unstored);
    renderer->meshStorage()->update(&mesh);
    EXPECT_TRUE(record.drawable());
}

// Acceleration structure geometry on a device without ray tracing is ignored: nothing is built or
// queued, and the ordinary vertex data still works.
TEST_F(GpuMeshStorage, WithoutRayTracingNoAccelerationStructureIsMade)
{
    if (renderer->supportsRayTracing())
        GTEST_SKIP() << "the device has ray tracing; this covers devices without it";
    Mesh mesh;
    Buffer* vertices = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 36);
    mesh.vertexBuffers.set({vertices});
    mesh.vertexFormat.set(layouts({{0, 12, OxGpu::VertexRate::Vertex}}));
    mesh.accelerationStructureGeometry.set(
        Mesh::TriangleData{vertices, nullptr, OxGpu::Format::R32G32B32_SFLOAT, 12, 2});
    const MeshStorage::MeshResource& record = add(mesh);
    // The vertex count, 36 / 12 = 3, does not depend on the ignored geometry.
    EXPECT_EQ(record.vertexCount, 3u);
    EXPECT_FALSE(record.accelerationStructure.isValid());
    EXPECT_TRUE(renderer->meshStorage()->pendingBuilds.empty());

    // Box geometry takes another route, through a buffer of its own, which must not be made
    // either.
    Mesh boxes;
    boxes.accelerationStructureGeometry.set(Mesh::AABBData{{Mesh::AABBData::Box{}}});
    EXPECT_FALSE(add(boxes).aabbBuffer.isValid());
}

// An update must keep the record at its address and refill it. Update and remove of a mesh that is
// no longer stored warn and change nothing else.
TEST_F(GpuMeshStorage, UpdateRebuildsInPlaceAndMissingMeshesWarn)
{
    Mesh mesh;
    mesh.objectName = "quad";
    mesh.vertexBuffers.set({makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 48)});
    mesh.vertexFormat.set(layouts({{0, 12, OxGpu::VertexRate::Vertex}}));
    MeshStorage::MeshResource* record = &add(mesh);
    mesh.vertexFormat.set(layouts({{0, 24, OxGpu::VertexRate::Vertex}}));
    renderer->meshStorage()->update(&mesh);
    EXPECT_EQ(renderer->meshStorage()->resource(&mesh), record);
    // The same 48 bytes at stride 24 give 2 vertices, where stride 12 gave 4.
    EXPECT_EQ(record->vertexCount, 2u);

    renderer->meshStorage()->remove(&mesh);
    EXPECT_EQ(renderer->meshStorage()->resource(&mesh), nullptr);
    // Cleared before each call so that the search sees that call's message alone.
    log.clear();
    renderer->meshStorage()->update(&mesh);
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for Mesh quad"), std::string::npos)
        << log.text();
    log.clear();
    renderer->meshStorage()->remove(&mesh);
    // Remove reports the mesh by its address, though it has a name; update above reports the name.
    EXPECT_NE(log.text().find("warning: Unable to find renderer resource for Mesh 0x"), std::string::npos)
        << log.text();
}

} // namespace
