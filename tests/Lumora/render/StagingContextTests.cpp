/*
 * Drives StagingContext on a GPU device and checks where uploads land and which buffers outlive
 * compact() and flush(). The tests pick a frame index, allocate, then compare the handles left in
 * stagingBuffers() with those that turned up in the ResourceDeleter. A buffer carries the frame
 * index it was made under as its tag, so the order of setFrameIndex and allocate calls decides the
 * expected list.
 */
#include <Lumora/gui/render/StagingContext.h>

#include <OxGpuUtils/ResourceDeleter.h>

#include <tests/OxGpu/support/GpuTest.h>

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace Lumora;
using BufferHandle = OxGpu::Handle<OxGpu::Buffer_t>;

namespace {

class GpuStagingContext : public OxGpuTest::GpuTest
{
protected:
    // Declared first: the context hands its buffers to the deleter when it goes.
    OxGpuUtils::ResourceDeleter deleter{nullptr, 2};
    std::unique_ptr<StagingContext> staging;
    // Exactly one shared buffer's worth of bytes, so uploading it leaves no room for another byte
    // in that buffer.
    std::vector<uint8_t> full = std::vector<uint8_t>(StagingContext::stagingBufferSize, 0x5A);

    void SetUp() override
    {
        GpuTest::SetUp();
        staging = std::make_unique<StagingContext>(&device(), &deleter);
    }
    // Drops the context while the deleter is still alive to receive its buffers.
    void TearDown() override { staging.reset(); }

    std::vector<BufferHandle> handles() const
    {
        std::vector<BufferHandle> result;
        for (const auto& buffer : staging->stagingBuffers())
            result.push_back(buffer.buffer.handle());
        return result;
    }
    // Collects handles from every frame slot of the deleter, slot by slot, so a test need not know
    // which slot a buffer was put in.
    std::vector<BufferHandle> retired() const
    {
        std::vector<BufferHandle> result;
        for (const auto& frame : deleter.frames())
            for (const auto& buffer : frame.buffers)
                result.push_back(buffer.handle());
        return result;
    }
};

TEST_F(GpuStagingContext, UploadsOfOneFrameIndexPackIntoOneBuffer)
{
    uint8_t first[100];
    uint8_t second[100];
    std::memset(first, 1, sizeof first);
    std::memset(second, 2, sizeof second);
    const auto a = staging->allocate(first, sizeof first);
    const auto b = staging->allocate(second, sizeof second);
    EXPECT_EQ(a.offset, 0u);
    // Uploads are packed without padding: the second starts at byte 100, right behind the first,
    // and its last byte is 199.
    EXPECT_EQ(b.offset, 100u);
    EXPECT_EQ(a.buffer, b.buffer);
    ASSERT_EQ(staging->stagingBuffers().size(), 1u);
    const auto& buffer = staging->stagingBuffers()[0];
    EXPECT_EQ(buffer.frameTag, 0u);
    EXPECT_TRUE(buffer.mapped);
    EXPECT_EQ(buffer.mappedData[0], 1);
    EXPECT_EQ(buffer.mappedData[199], 2);

    // The other frame index never writes into a buffer the previous frame may still read.
    staging->setFrameIndex(1);
    const auto c = staging->allocate(first, sizeof first);
    EXPECT_NE(c.buffer, a.buffer);
    EXPECT_EQ(c.offset, 0u);
    ASSERT_EQ(staging->stagingBuffers().size(), 2u);
    EXPECT_EQ(staging->stagingBuffers()[1].frameTag, 1u);
    EXPECT_EQ(staging->currentBuffer(), &staging->stagingBuffers()[1]);
    // Moving on to another buffer unmaps the earlier one, which is why its mappedData is read
    // before the frame index changes.
    EXPECT_FALSE(staging->stagingBuffers()[0].mapped);
}

TEST_F(GpuStagingContext, CompactedBuffersAreReusedFromOffsetZeroUnderTheirOwnIndex)
{
    const uint8_t bytes[100] = {};
    const auto frame0 = staging->allocate(bytes, sizeof bytes);
    staging->setFrameIndex(1);
    const auto frame1 = staging->allocate(bytes, sizeof bytes);
    staging->compact();
    // With one buffer for each tag there is nothing to retire, and the list keeps its order. The
    // extra parentheses stop the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(handles(), (std::vector<BufferHandle>{frame0.buffer, frame1.buffer}));

    staging->setFrameIndex(0);
    const auto again0 = staging->allocate(bytes, sizeof bytes);
    EXPECT_EQ(again0.buffer, frame0.buffer);
    EXPECT_EQ(again0.offset, 0u);
    staging->setFrameIndex(1);
    const auto again1 = staging->allocate(bytes, sizeof bytes);
    EXPECT_EQ(again1.buffer, frame1.buffer);
    EXPECT_EQ(again1.offset, 0u);
    EXPECT_TRUE(retired().empty());
}

// One compaction scenario: the frame index of each upload in order, and the positions in the list
// before compaction of the buffers that must remain.
struct CompactionCase
{
    std::vector<uint32_t> tags;
    std::vector<size_t> kept;
};

class GpuStagingCompaction : public GpuStagingContext, public testing::WithParamInterface<CompactionCase>
{
};

// Every upload fills a whole buffer, so the list gets one buffer per upload, tagged in order.
TEST_P(GpuStagingCompaction, KeepsTheLastBufferOfEachTag)
{
    for (uint32_t tag : GetParam().tags) {
        staging->setFrameIndex(tag);
        staging->allocate(full.data(), full.size());
    }
    // Taken before compact(), because the kept positions refer to this list and compaction shifts
    // them.
    const std::vector<BufferHandle> before = handles();
    ASSERT_EQ(before.size(), GetParam().tags.size());

    staging->compact();
    std::vector<BufferHandle> kept;
    for (size_t i : GetParam().kept)
        kept.push_back(before[i]);
    EXPECT_EQ(handles(), kept);
    for (const auto& buffer : staging->stagingBuffers())
        EXPECT_TRUE(buffer.allocations.empty());
    // Whatever is not kept must have reached the deleter: tags 0, 0, 1 keep two of three buffers,
    // so one is retired.
    EXPECT_EQ(retired().size(), before.size() - kept.size());
    for (BufferHandle handle : retired())
        EXPECT_EQ(std::count(kept.begin(), kept.end(), handle), 0);
}

// For tags 0, 0, 1 the last buffer of tag 0 is at position 1 and that of tag 1 at position 2,
// hence {1, 2}. The {1, 0} case shows that list order is kept, not sorted by tag.
INSTANTIATE_TEST_SUITE_P(GpuTags, GpuStagingCompaction,
                         testing::Values(CompactionCase{{0, 0, 1}, {1, 2}},
                                         CompactionCase{{0, 1, 0, 1}, {2, 3}}, CompactionCase{{1, 0}, {0, 1}},
                                         CompactionCase{{0, 0, 0}, {2}}));

TEST_F(GpuStagingContext, ARetiredCurrentBufferStopsBeingCurrent)
{
    const uint8_t byte = 9;
    staging->allocate(&byte, 1);                   // buffer A
    staging->allocate(full.data(), full.size());   // no room in A: buffer B
    const auto back = staging->allocate(&byte, 1); // B is full, A has room: A is current again
    ASSERT_EQ(staging->stagingBuffers().size(), 2u);
    EXPECT_EQ(back.buffer, staging->stagingBuffers()[0].buffer.handle());
    EXPECT_EQ(staging->currentBuffer(), &staging->stagingBuffers()[0]);

    staging->compact(); // B is the last of tag 0: A goes
    // The current pointer referred to A, so it has to be cleared along with A's removal or it
    // would dangle.
    EXPECT_EQ(staging->currentBuffer(), nullptr);
    ASSERT_EQ(staging->stagingBuffers().size(), 1u);
    EXPECT_EQ(retired(), std::vector<BufferHandle>{back.buffer});

    const auto next = staging->allocate(&byte, 1);
    EXPECT_EQ(next.buffer, staging->stagingBuffers()[0].buffer.handle());
    // B was full before compaction; offset 0 shows that it was emptied and can be filled again.
    EXPECT_EQ(next.offset, 0u);
    EXPECT_EQ(staging->currentBuffer(), &staging->stagingBuffers()[0]);
}

TEST_F(GpuStagingContext, AnOversizedUploadGetsABufferOfItsOwnForOneFrame)
{
    const uint8_t byte = 1;
    const auto small = staging->allocate(&byte, 1);
    std::vector<uint8_t> big(StagingContext::stagingBufferSize + 3, 0);
    // Marks the last byte, three past the shared size, to show that the upload was copied to its
    // end.
    big.back() = 0xEE;
    const auto large = staging->allocate(big.data(), big.size());
    EXPECT_NE(large.buffer, small.buffer);
    EXPECT_EQ(large.offset, 0u);
    ASSERT_EQ(staging->stagingBuffers().size(), 2u);
    const auto& dedicated = staging->stagingBuffers()[1];
    EXPECT_EQ(dedicated.capacity, big.size());
    EXPECT_EQ(dedicated.mappedData[big.size() - 1], 0xEE);
    EXPECT_EQ(staging->currentBuffer(), &staging->stagingBuffers()[0])
        << "small uploads stay in the shared buffer";
    EXPECT_EQ(staging->allocate(&byte, 1).offset, 1u);

    // Both buffers have tag 0 and the large one comes later, yet the shared one stays: a dedicated
    // buffer does not count as the last of its tag.
    staging->compact();
    EXPECT_EQ(handles(), std::vector<BufferHandle>{small.buffer});
    EXPECT_EQ(retired(), std::vector<BufferHandle>{large.buffer});
}

TEST_F(GpuStagingContext, FlushHandsEveryBufferToTheDeleter)
{
    const uint8_t byte = 1;
    const auto a = staging->allocate(&byte, 1);
    staging->setFrameIndex(1);
    const auto b = staging->allocate(&byte, 1);
    staging->flush();
    EXPECT_TRUE(staging->stagingBuffers().empty());
    EXPECT_EQ(staging->currentBuffer(), nullptr);
    // Unlike compact(), flush() spares no tag.
    EXPECT_EQ(retired(), (std::vector<BufferHandle>{a.buffer, b.buffer}));
}

} // namespace
