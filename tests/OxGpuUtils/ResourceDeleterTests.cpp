#include <OxGpuUtils/ResourceDeleter.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace {

using OxGpuUtils::ResourceDeleter;

TEST(ResourceDeleter, OneBucketPerFrameIndex)
{
    ResourceDeleter deleter(nullptr, 2);
    OxGpuUtils::FrameResources* first = &deleter.resourcesForCurrentFrame();
    EXPECT_EQ(&deleter.resourcesForCurrentFrame(), first);
    EXPECT_EQ(first->frameIndex, 0u);
    EXPECT_EQ(first->referencedBy, 0b11u);

    deleter.advanceFrame();
    const OxGpuUtils::FrameResources& second = deleter.resourcesForCurrentFrame();
    EXPECT_EQ(second.frameIndex, 1u);
    EXPECT_EQ(deleter.frames().size(), 2u);
}

TEST(ResourceDeleter, CompletedFramesClearOnlyOlderBuckets)
{
    ResourceDeleter deleter(nullptr, 2);
    deleter.frameCompleted(0); // no buckets: nothing happens
    deleter.resourcesForCurrentFrame();
    deleter.frameCompleted(0);
    deleter.frameCompleted(1);
    ASSERT_EQ(deleter.frames().size(), 1u);
    EXPECT_EQ(deleter.frames().front().referencedBy, 0b11u) << "the current frame keeps its bits";

    deleter.advanceFrame();
    deleter.frameCompleted(1);
    ASSERT_EQ(deleter.frames().size(), 1u);
    EXPECT_EQ(deleter.frames().front().referencedBy, 0b01u);
    deleter.frameCompleted(0);
    EXPECT_TRUE(deleter.frames().empty());
}

TEST(ResourceDeleter, RefusesSlotsAndCountsOutOfRange)
{
    ResourceDeleter deleter(nullptr, 2);
    EXPECT_THROW(deleter.frameCompleted(2), std::out_of_range);
    EXPECT_THROW(ResourceDeleter(nullptr, 0), std::invalid_argument);
    EXPECT_THROW(ResourceDeleter(nullptr, 65), std::invalid_argument);
}

class GpuResourceDeleter : public OxGpuTest::GpuTest
{
protected:
    OxGpu::Buffer makeBuffer()
    {
        OxGpu::BufferOptions options;
        options.size = 64;
        options.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::UniformBufferBit);
        options.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
        return device().createBuffer(options);
    }

    bool alive(OxGpu::Handle<OxGpu::Buffer_t> handle) { return manager().getBuffer(handle) != nullptr; }
};

TEST_F(GpuResourceDeleter, FrameNObjectsLiveUntilTheCompletionOfFrameNPlusTwo)
{
    ResourceDeleter deleter(&device(), 2);
    OxGpuTest::LogCapture log(spdlog::default_logger());

    // Frame N = 0 in slot 0: release a buffer, then present and move on.
    deleter.frameCompleted(0);
    OxGpu::Buffer buffer = makeBuffer();
    const auto handle = buffer.handle();
    deleter.resourcesForCurrentFrame().buffers.push_back(std::move(buffer));
    deleter.advanceFrame();

    // Frame N+1 in slot 1: its fence wait says nothing about slot 0.
    deleter.frameCompleted(1);
    EXPECT_TRUE(alive(handle));
    deleter.advanceFrame();

    // Frame N+2 reuses slot 0, whose fence covered frame N.
    deleter.frameCompleted(0);
    EXPECT_FALSE(alive(handle));
    EXPECT_TRUE(deleter.frames().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GpuResourceDeleter, DeleteAllDestroysEverythingQuietlyAndLeavesEmptyBuckets)
{
    ResourceDeleter deleter(&device(), 2);
    OxGpuTest::LogCapture log(spdlog::default_logger());
    OxGpu::Buffer first = makeBuffer();
    OxGpu::Buffer second = makeBuffer();
    const auto firstHandle = first.handle();
    const auto secondHandle = second.handle();
    deleter.resourcesForCurrentFrame().buffers.push_back(std::move(first));
    deleter.advanceFrame();
    deleter.resourcesForCurrentFrame().buffers.push_back(std::move(second));

    deleter.deleteAll();
    EXPECT_FALSE(alive(firstHandle));
    EXPECT_FALSE(alive(secondHandle));
    ASSERT_EQ(deleter.frames().size(), 2u);
    EXPECT_TRUE(deleter.frames()[0].buffers.empty());

    deleter.advanceFrame();
    deleter.frameCompleted(0);
    deleter.frameCompleted(1);
    EXPECT_TRUE(deleter.frames().empty());
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GpuResourceDeleter, DestroyingAReferencedBucketWarnsAndStillDestroys)
{
    ResourceDeleter deleter(&device(), 2);
    deleter.advanceFrame();
    deleter.advanceFrame();
    deleter.advanceFrame();
    OxGpu::Buffer buffer = makeBuffer();
    const auto handle = buffer.handle();
    OxGpuUtils::FrameResources& resources = deleter.resourcesForCurrentFrame();
    resources.buffers.push_back(std::move(buffer));

    OxGpuTest::LogCapture log(spdlog::default_logger());
    deleter.destroyResources(resources);
    EXPECT_FALSE(alive(handle));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "warning: Deleting resources scheduled in frame 3 which are still potentially referenced"});
}

TEST_F(GpuResourceDeleter, DestructionReleasesWhatIsLeft)
{
    OxGpu::Handle<OxGpu::Buffer_t> handle;
    {
        ResourceDeleter deleter(&device(), 2);
        OxGpu::Buffer buffer = makeBuffer();
        handle = buffer.handle();
        deleter.resourcesForCurrentFrame().buffers.push_back(std::move(buffer));
    }
    EXPECT_FALSE(alive(handle));
}

} // namespace
