/*
 * Checks how a mesh announces changes, both of its own properties and of the buffers it currently
 * refers to, through one signal. The tests set a property or touch a buffer and then compare a
 * running count, so each expected number includes the steps before it. Further tests cover the
 * child buffers made from raw index and vertex data, null entries in the buffer list, and the
 * order of announcements when a mesh is destroyed.
 */
#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>
#include <Lumora/gui/PresetBuffer.h>

#include "LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace Lumora;

namespace {

// Counts the mesh's change signals, starting from zero in each test. Buffers declared in a test
// body are destroyed before this fixture's mesh, so the mesh has to outlive buffers it still
// refers to.
class MeshFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mesh.changed.connect([this](Mesh* m) {
            EXPECT_EQ(m, &mesh);
            ++changes;
        });
    }

    Mesh mesh;
    int changes = 0;
};

TEST(Mesh, NewMeshIsEmpty)
{
    Mesh mesh;
    EXPECT_TRUE(mesh.vertexBuffers.get().empty());
    EXPECT_TRUE(mesh.vertexBufferOffsets.get().empty());
    EXPECT_EQ(mesh.indexBuffer.get(), nullptr);
    EXPECT_TRUE(mesh.vertexFormat.get().buffers.empty());
    EXPECT_TRUE(mesh.vertexFormat.get().attributes.empty());
    EXPECT_TRUE(std::holds_alternative<std::monostate>(mesh.accelerationStructureGeometry.get()));
    EXPECT_TRUE(mesh.children().empty());
}

TEST_F(MeshFixture, ForwardsChangesOfItsVertexBuffers)
{
    Buffer a, b;
    // Set before the buffer is attached, so it isn't counted; 64 bytes leave room for the 16
    // stored below.
    b.size.set(64);
    mesh.vertexBuffers.set({ &a, &b });
    EXPECT_EQ(changes, 1);

    b.data.set(OxUtils::ByteArray(16)); // fits: only the data changed
    EXPECT_EQ(changes, 2);
    a.data.set(OxUtils::ByteArray(16)); // grows the size as well
    // One call gives two signals, as data and size each announce themselves: 2 + 2 = 4.
    EXPECT_EQ(changes, 4);
}

TEST_F(MeshFixture, ReplacedBuffersNoLongerReachTheMesh)
{
    Buffer a, b;
    mesh.vertexBuffers.set({ &a });
    mesh.vertexBuffers.set({ &b });
    EXPECT_EQ(changes, 2);
    a.exportable.set(true);
    EXPECT_EQ(changes, 2);
    b.exportable.set(true);
    EXPECT_EQ(changes, 3);
}

TEST_F(MeshFixture, IndexBufferForwardingFollowsTheProperty)
{
    Buffer index;
    mesh.indexBuffer.set(&index);
    EXPECT_EQ(changes, 1);
    index.exportable.set(true);
    EXPECT_EQ(changes, 2);

    mesh.indexBuffer.set(nullptr);
    EXPECT_EQ(changes, 3);
    // The flag was true, so this is a real change of the buffer; the steady count shows that the
    // mesh no longer listens.
    index.exportable.set(false);
    EXPECT_EQ(changes, 3);
}

TEST_F(MeshFixture, OffsetsAndAccelerationGeometryAnnounceRealChangesOnly)
{
    mesh.vertexBufferOffsets.set({ 0, 16 });
    mesh.vertexBufferOffsets.set({ 0, 16 });
    EXPECT_EQ(changes, 1);
    Buffer vertices;
    mesh.accelerationStructureGeometry.set(Mesh::TriangleData{ &vertices, nullptr, OxGpu::Format::R32G32B32_SFLOAT, 12, 2 });
    // Equality is by value: a second, separately built struct with the same fields stays silent.
    mesh.accelerationStructureGeometry.set(Mesh::TriangleData{ &vertices, nullptr, OxGpu::Format::R32G32B32_SFLOAT, 12, 2 });
    EXPECT_EQ(changes, 2);
    mesh.accelerationStructureGeometry.set(Mesh::AABBData{ { { -1, -1, -1, 1, 1, 1 } } });
    EXPECT_EQ(changes, 3);
}

TEST_F(MeshFixture, EqualVertexFormatIsSilent)
{
    OxGpu::VertexOptions format;
    format.buffers = { { 0, 12, OxGpu::VertexRate::Vertex } };
    format.attributes = { { 0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0 } };
    mesh.vertexFormat.set(format);
    mesh.vertexFormat.set(format);
    EXPECT_EQ(changes, 1);
    format.attributes[0].offset = 4;
    mesh.vertexFormat.set(format);
    EXPECT_EQ(changes, 2);
}

TEST_F(MeshFixture, SetIndexDataMakesAChildIndexBuffer)
{
    mesh.setIndexData({ 0, 1, 2 });
    ASSERT_EQ(mesh.children().size(), 1u);
    Buffer* index = mesh.indexBuffer.get();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(index, mesh.children()[0].get());
    EXPECT_EQ(index->parent(), &mesh);
    EXPECT_EQ(index->size.get(), 12u);
    EXPECT_EQ(index->usage.get(), 66u);
    EXPECT_EQ(index->memoryUsage.get(), OxGpu::MemoryUsage::GpuOnly);
    uint32_t read[3];
    std::memcpy(read, index->data.get().data(), sizeof(read));
    EXPECT_EQ(read[0], 0u);
    EXPECT_EQ(read[1], 1u);
    EXPECT_EQ(read[2], 2u);
    // Creating and filling the child buffer adds no signals; the mesh announces just the new index
    // buffer.
    EXPECT_EQ(changes, 1);
}

TEST_F(MeshFixture, SetVertexDataMakesChildBuffersInOrder)
{
    mesh.setIndexData({ 0 }); // earlier children stay
    // The index data above has already raised a signal.
    changes = 0;
    mesh.setVertexData({ OxUtils::ByteArray(4, 1), OxUtils::ByteArray(8, 2), OxUtils::ByteArray(12, 3) });
    EXPECT_EQ(changes, 1);
    const std::vector<Buffer*>& buffers = mesh.vertexBuffers.get();
    ASSERT_EQ(buffers.size(), 3u);
    ASSERT_EQ(mesh.children().size(), 4u);
    for (size_t i = 0; i < 3; ++i) {
        // Child 0 is the index buffer, so vertex buffer i is child i + 1. The sizes 4, 8, 12 and
        // fill bytes 1, 2, 3 follow the same step.
        EXPECT_EQ(buffers[i], mesh.children()[i + 1].get());
        EXPECT_EQ(buffers[i]->usage.get(), 130u);
        EXPECT_EQ(buffers[i]->size.get(), 4u * (i + 1));
        EXPECT_EQ(buffers[i]->data.get()[0], i + 1);
    }
    // Still 12 bytes, so the size stays silent and one signal arrives.
    buffers[2]->data.set(OxUtils::ByteArray(12, 9));
    EXPECT_EQ(changes, 2);
}

TEST_F(MeshFixture, NullVertexBufferEntryIsSkippedWithAWarning)
{
    LogCapture log(true);
    Buffer a;
    mesh.vertexBuffers.set({ nullptr, &a });
    EXPECT_EQ(changes, 1);
    EXPECT_NE(log.text().find("warning: Null entry in vertexBuffers"), std::string::npos) << log.text();
    a.exportable.set(true);
    EXPECT_EQ(changes, 2);
}

TEST(Mesh, DestructionAnnouncesFirstAndLeavesBuffersUnwatched)
{
    // Declared before the mesh and not its child, so it survives the reset and can be changed
    // afterwards.
    Buffer outside;
    auto mesh = std::make_unique<Mesh>();
    mesh->setVertexData({ OxUtils::ByteArray(4) });
    mesh->indexBuffer.set(&outside);
    std::vector<Buffer*> seenBuffers;
    bool childBufferAnnounced = false;
    mesh->children()[0]->destroyed.connect([&](OxFoundation::Object*) { childBufferAnnounced = true; });
    // The handler runs while the buffer list is still readable and before the child buffer has
    // announced its own end.
    mesh->aboutToBeDestroyed.connect([&](Mesh* m) {
        seenBuffers = m->vertexBuffers.get();
        EXPECT_FALSE(childBufferAnnounced);
    });
    mesh.reset();
    // The pointers copied by the handler are stale by now; just their number may be used.
    EXPECT_EQ(seenBuffers.size(), 1u);
    EXPECT_TRUE(childBufferAnnounced);
    outside.exportable.set(true); // must not reach the destroyed mesh
}

} // namespace
