/*
 * Checks how the renderer's buffer storage turns Buffer nodes into GPU buffers and keeps the two
 * in step. The tests add nodes to the storage, change them, call update or remove, and then look
 * at the node's record, the list of pending uploads, the list of mapped buffers and the deferred
 * list that takes replaced and removed GPU buffers. They record no frame themselves, so a queued
 * upload stays in its list for the checks to find.
 */
#include "RendererFixture.h"

#include <Lumora/gui/Buffer.h>
#include <Lumora/gui/Mesh.h>

#include <OxGpu/Adapter.h>

#include <gtest/gtest.h>

using namespace Lumora;

namespace {

constexpr OxGpu::Flags vertexUsage = 0x80 | 0x2; // vertex buffer, transfer destination
constexpr OxGpu::Flags uniformUsage = 0x10 | 0x2;

// Counts up from `first` and wraps after 255, so a shifted or stale copy differs: pattern(256, 9)
// starts with 9 and 10 and ends with 8.
std::vector<uint8_t> pattern(size_t size, uint8_t first = 1)
{
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = uint8_t(first + i);
    return bytes;
}

class GpuBufferStorage : public RendererFixture
{
protected:
    // The storage knows nothing of the node until the test calls add. Its lists hold the raw
    // pointer, so the caller must keep the returned node alive until it is done with the storage.
    std::unique_ptr<Buffer> makeBuffer(OxGpu::MemoryUsage memory, OxGpu::Flags usage, size_t size)
    {
        auto buffer = std::make_unique<Buffer>(pattern(size));
        buffer->memoryUsage.set(memory);
        buffer->usage.set(usage);
        return buffer;
    }
    BufferStorage& storage() { return *renderer->bufferStorage(); }
};

TEST_F(GpuBufferStorage, NewDataIsQueuedAndOtherUsageRecreates)
{
    auto buffer = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 256);
    storage().add(buffer.get());
    BufferStorage::BufferResource* record = storage().resource(buffer.get());
    ASSERT_NE(record, nullptr);
    ASSERT_TRUE(record->buffer.isValid());
    EXPECT_EQ(record->options.size, 256u);
    // The first bytes do not pass through the queue: only later changes to a GPU-only buffer do.
    EXPECT_TRUE(storage().pendingUploads.empty());
    const auto first = record->buffer.handle();

    // However often it changes before a frame records the upload, the buffer is queued once.
    for (uint8_t seed : {9, 10, 11}) {
        buffer->data.set(pattern(256, seed));
        storage().update(buffer.get());
    }
    // 256 new bytes fit the 256 already allocated, so the GPU buffer stays and only its contents
    // are due for an upload.
    EXPECT_EQ(record->buffer.handle(), first);
    ASSERT_EQ(storage().pendingUploads.size(), 1u);
    EXPECT_EQ(storage().pendingUploads[0], (BufferStorage::Entry{buffer.get(), record}));
    EXPECT_TRUE(deferred().buffers.empty());

    // The usage of a GPU buffer is fixed when it is created, so one more flag needs a new buffer.
    // The change comes while an upload for the old one is still queued.
    buffer->usage.set(vertexUsage | 0x1);
    storage().update(buffer.get());
    EXPECT_NE(record->buffer.handle(), first);
    // The record is changed in place, so pointers to it, like the one held here and those in the
    // queue, outlive the GPU buffer inside it.
    EXPECT_EQ(storage().resource(buffer.get()), record);
    EXPECT_EQ(record->options.usage, vertexUsage | 0x1);
    ASSERT_EQ(deferred().buffers.size(), 1u);
    EXPECT_EQ(deferred().buffers[0].handle(), first);
    // The re-created buffer got the data; nothing of the old one is pending.
    EXPECT_TRUE(storage().pendingUploads.empty());
}

TEST_F(GpuBufferStorage, HostAccessibleBufferHoldsOneCopyPerFrame)
{
    auto buffer = makeBuffer(OxGpu::MemoryUsage::CpuToGpu, vertexUsage, 256);
    storage().add(buffer.get());
    BufferStorage::BufferResource* record = storage().resource(buffer.get());
    ASSERT_TRUE(record->buffer.isValid());
    // Two copies of 256 bytes, one for each frame index: copy 0 starts at byte 0 and copy 1 at
    // frameStride, here 256.
    EXPECT_EQ(record->options.size, 512u);
    EXPECT_EQ(record->frameStride, 256u);
    EXPECT_EQ(readBytes(record->buffer, 0, 256), pattern(256));
    EXPECT_EQ(readBytes(record->buffer, 256, 256), pattern(256));
}

TEST_F(GpuBufferStorage, MappedBufferIsListedOnceAndNeverQueued)
{
    auto buffer = makeBuffer(OxGpu::MemoryUsage::CpuToGpu, vertexUsage, 64);
    buffer->mapper.set({[](void*) {}});
    storage().add(buffer.get());
    for (int i = 0; i < 3; ++i) {
        // With the one from add, these three updates would give four entries if the storage
        // appended without looking for the node first.
        buffer->mapper.set({[](void*) {}});
        storage().update(buffer.get());
    }
    ASSERT_EQ(storage().mappedBuffers.size(), 1u);
    EXPECT_EQ(storage().mappedBuffers[0].first, buffer.get());
    EXPECT_TRUE(storage().pendingUploads.empty());

    storage().remove(buffer.get());
    EXPECT_TRUE(storage().mappedBuffers.empty());
}

TEST_F(GpuBufferStorage, RemovalDropsPendingUploadsAndDefersTheBuffer)
{
    auto kept = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 32);
    auto removed = makeBuffer(OxGpu::MemoryUsage::GpuOnly, vertexUsage, 32);
    storage().add(kept.get());
    storage().add(removed.get());
    // Three updates for two nodes must leave two entries. The removed node is updated both before
    // and after the kept one, so a second entry for it would show up in the count.
    storage().update(removed.get());
    storage().update(kept.get());
    storage().update(removed.get());
    ASSERT_EQ(storage().pendingUploads.size(), 2u);

    storage().remove(removed.get());
    EXPECT_EQ(storage().resource(removed.get()), nullptr);
    ASSERT_EQ(storage().pendingUploads.size(), 1u);
    EXPECT_EQ(storage().pendingUploads[0].first, kept.get());
    EXPECT_EQ(deferred().buffers.size(), 1u);

    // Unknown buffers are ignored without a word.
    storage().update(removed.get());
    storage().remove(removed.get());
    EXPECT_TRUE(log.text().empty()) << log.text();
}

// The second frame's copy of a host-accessible uniform buffer must start at an offset that a
// uniform binding may use.
TEST_F(GpuBufferStorage, UniformCopiesAreAlignedForBinding)
{
    const uint64_t alignment =
        renderer->device()->adapter()->properties().limits.minUniformBufferOffsetAlignment;
    // Alignments are powers of two, so at 4 or less alignment + 4 is already a multiple and no
    // rounding would be tested.
    if (alignment <= 4)
        GTEST_SKIP() << "the device aligns uniform offsets to " << alignment << " bytes: any size is aligned";
    // Four bytes over the alignment force the stride up to the next multiple: with an alignment of
    // 64 the size is 68, the stride 128 and the two copies take 256 bytes.
    const size_t size = alignment + 4;
    auto buffer = makeBuffer(OxGpu::MemoryUsage::CpuToGpu, uniformUsage, size);
    storage().add(buffer.get());
    const BufferStorage::BufferResource* record = storage().resource(buffer.get());
    EXPECT_EQ(record->frameStride, 2 * alignment);
    EXPECT_EQ(record->options.size, 4 * alignment);
    EXPECT_EQ(readBytes(storage().resource(buffer.get())->buffer, 2 * alignment, size), pattern(size));
}

TEST_F(GpuBufferStorage, EmptyBufferGetsNoGpuBufferUntilItHasBytes)
{
    auto buffer = std::make_unique<Buffer>();
    buffer->memoryUsage.set(OxGpu::MemoryUsage::GpuOnly);
    buffer->usage.set(vertexUsage);
    storage().add(buffer.get());
    // Even a node without bytes gets a record, which is why resource() is dereferenced here; only
    // the GPU buffer in it is missing.
    EXPECT_FALSE(storage().resource(buffer.get())->buffer.isValid());
    buffer->data.set(pattern(16));
    storage().update(buffer.get());
    EXPECT_TRUE(storage().resource(buffer.get())->buffer.isValid());
}

} // namespace
