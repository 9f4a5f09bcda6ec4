/*
 * Checks when a ResourceDeleter really destroys the GPU objects handed to it. Objects go into the
 * bucket of the current frame, advanceFrame() moves on to the next frame, and frameCompleted(slot)
 * clears that slot's bit in the older buckets; a bucket whose bits are all clear is destroyed and
 * removed. The first tests watch only the bits and need no device. The fixture tests create real
 * objects, keep their handles and ask the resource manager whether they still exist, while a log
 * capture shows whether the deletion was quiet. The last tests destroy the device before the
 * deleter.
 */
#include <OxGpuUtils/ResourceDeleter.h>

#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>

#include <stdexcept>

namespace {

using OxGpuUtils::ResourceDeleter;

// A bucket is made on the first request in a frame and returned again by later requests in that
// frame. With two slots its mask starts as 0b11, one bit per slot.
TEST(ResourceDeleter, OneBucketPerFrameIndex)
{
    // A null device is enough here, because no GPU object is ever put into a bucket.
    ResourceDeleter deleter(nullptr, 2);
    OxGpuUtils::FrameResources* first = &deleter.resourcesForCurrentFrame();
    EXPECT_EQ(&deleter.resourcesForCurrentFrame(), first);
    EXPECT_EQ(first->frameIndex, 0u);
    EXPECT_EQ(first->referencedBy, 0b11u);

    deleter.advanceFrame();
    const OxGpuUtils::FrameResources& second = deleter.resourcesForCurrentFrame();
    EXPECT_EQ(second.frameIndex, 1u);
    // The bucket of frame 0 is still there: advancing does not release anything, only completions
    // do.
    EXPECT_EQ(deleter.frames().size(), 2u);
}

// Follows one bucket from 0b11 to removal. While its frame is current, completions of slots 0 and
// 1 leave the mask alone. After advanceFrame(), completing slot 1 gives 0b01 and completing slot 0
// gives 0, at which point the bucket disappears from frames().
TEST(ResourceDeleter, CompletedFramesClearOnlyOlderBuckets)
{
    ResourceDeleter deleter(nullptr, 2);
    deleter.frameCompleted(0); // no buckets: nothing happens
    deleter.resourcesForCurrentFrame();
    deleter.frameCompleted(0);
    deleter.frameCompleted(1);
    ASSERT_EQ(deleter.frames().size(), 1u);
    EXPECT_EQ(deleter.frames().front().referencedBy, 0b11u) << "the current frame keeps its bits";

    // Advancing makes the bucket an older one without creating a new one, which is why the size
    // stays 1 below.
    deleter.advanceFrame();
    deleter.frameCompleted(1);
    ASSERT_EQ(deleter.frames().size(), 1u);
    EXPECT_EQ(deleter.frames().front().referencedBy, 0b01u);
    deleter.frameCompleted(0);
    EXPECT_TRUE(deleter.frames().empty());
}

TEST(ResourceDeleter, RefusesSlotsAndCountsOutOfRange)
{
    // Two slots are numbered 0 and 1, so 2 is the first index out of range. The accepted slot
    // counts are bounded on both sides: 0 and 65 are refused by the constructor.
    ResourceDeleter deleter(nullptr, 2);
    EXPECT_THROW(deleter.frameCompleted(2), std::out_of_range);
    EXPECT_THROW(ResourceDeleter(nullptr, 0), std::invalid_argument);
    EXPECT_THROW(ResourceDeleter(nullptr, 65), std::invalid_argument);
}

// Supplies small buffers and a liveness check. A handle is a plain value that stays usable as a
// lookup key after its owning object was moved into a bucket, and the manager answers null once
// the object behind it is destroyed.
class GpuResourceDeleter : public OxGpuTest::GpuTest
{
protected:
    OxGpu::Buffer makeBuffer()
    {
        OxGpu::BufferOptions options;
        options.size = 64;
        options.usage = OxGpu::Flags(OxGpu::BufferUsageFlagBits::UniformBufferBit);
        // Host-visible memory, which the test that maps a buffer relies on.
        options.memoryUsage = OxGpu::MemoryUsage::CpuToGpu;
        return device().createBuffer(options);
    }

    bool alive(OxGpu::Handle<OxGpu::Buffer_t> handle) { return manager().getBuffer(handle) != nullptr; }
};

// With two slots, a bucket filled in frame 0 must survive the completion of slot 1 and go with the
// next completion of slot 0. Its mask runs 0b11, then 0b01 after frame 1 waits, then 0 after frame
// 2 waits.
TEST_F(GpuResourceDeleter, FrameNObjectsLiveUntilTheCompletionOfFrameNPlusTwo)
{
    ResourceDeleter deleter(&device(), 2);
    OxGpuTest::LogCapture log(spdlog::default_logger());

    // Frame N = 0 in slot 0: release a buffer, then present and move on.
    deleter.frameCompleted(0);
    OxGpu::Buffer buffer = makeBuffer();
    // Read the handle before the move below; afterwards the local buffer no longer owns the
    // object.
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
    // A release at the right time must not produce the warning about resources that are still
    // referenced.
    EXPECT_TRUE(log.lines().empty());
}

// deleteAll() destroys the contents of older and current buckets alike, whatever their masks say,
// and gives no warning. The buckets themselves stay in frames() and leave later through ordinary
// completions.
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

    // No frame has completed yet, so the bucket of frame 0 still has the mask 0b11 here, and its
    // buffer goes all the same.
    deleter.deleteAll();
    EXPECT_FALSE(alive(firstHandle));
    EXPECT_FALSE(alive(secondHandle));
    ASSERT_EQ(deleter.frames().size(), 2u);
    EXPECT_TRUE(deleter.frames()[0].buffers.empty());

    // Makes frame 1 an older frame as well. Without this step its bucket would count as current,
    // keep its bits and still be listed after the two completions.
    deleter.advanceFrame();
    deleter.frameCompleted(0);
    deleter.frameCompleted(1);
    EXPECT_TRUE(deleter.frames().empty());
    EXPECT_TRUE(log.lines().empty());
}

// Calling destroyResources() directly on a bucket whose mask is not yet clear logs one warning but
// does not hold back the destruction.
TEST_F(GpuResourceDeleter, DestroyingAReferencedBucketWarnsAndStillDestroys)
{
    ResourceDeleter deleter(&device(), 2);
    // Three advances bring the frame index to 3, the number the expected warning text contains.
    // They create no buckets, since none was requested.
    deleter.advanceFrame();
    deleter.advanceFrame();
    deleter.advanceFrame();
    OxGpu::Buffer buffer = makeBuffer();
    const auto handle = buffer.handle();
    OxGpuUtils::FrameResources& resources = deleter.resourcesForCurrentFrame();
    resources.buffers.push_back(std::move(buffer));

    // The capture starts just before the call, so the exact comparison below sees only what
    // destroyResources() logs.
    OxGpuTest::LogCapture log(spdlog::default_logger());
    deleter.destroyResources(resources);
    EXPECT_FALSE(alive(handle));
    EXPECT_EQ(log.lines(),
              std::vector<std::string>{
                  "warning: Deleting resources scheduled in frame 3 which are still potentially referenced"});
}

// Leaving the inner scope runs the deleter's destructor with its bucket still pending. No frame
// was ever completed, so the destructor alone accounts for the buffer being gone.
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

// Puts objects of eight handles into one bucket and checks that they live and die together. The
// hand-over order deliberately mixes kinds that depend on each other, such as a texture before its
// view and a layout before the bind group made from it, and the release must still be silent.
TEST_F(GpuResourceDeleter, EveryKindHandedOverGoesInOneCompletionInHandOverOrder)
{
    ResourceDeleter deleter(&device(), 2);
    OxGpuTest::LogCapture log(spdlog::default_logger());
    OxGpu::TextureOptions textureOptions;
    textureOptions.format = OxGpu::Format::R8G8B8A8_UNORM;
    textureOptions.extent = {4, 4, 1};
    textureOptions.usage = OxGpu::Flags(OxGpu::TextureUsageFlagBits::SampledBit);
    textureOptions.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    OxGpu::Texture texture = device().createTexture(textureOptions);
    OxGpu::TextureView view = texture.createView();
    OxGpu::BindGroupLayoutOptions layoutOptions;
    layoutOptions.bindings = {{0,
                               1,
                               OxGpu::ResourceBindingType::UniformBuffer,
                               OxGpu::Flags(OxGpu::ShaderStageFlagBits::FragmentBit),
                               0,
                               {}}};
    OxGpu::BindGroupLayout layout = device().createBindGroupLayout(layoutOptions);
    OxGpu::Buffer first = makeBuffer();
    OxGpu::Buffer second = makeBuffer();
    OxGpu::BindGroupOptions groupOptions;
    groupOptions.layout = layout.handle();
    // Ties the bind group to the first buffer, so the bucket holds a group together with both the
    // layout and a buffer it uses.
    groupOptions.resources = {{0, OxGpu::UniformBufferBinding{first.handle()}, 0}};
    OxGpu::BindGroup group = device().createBindGroup(groupOptions);
    OxGpu::PipelineLayout pipelineLayout = device().createPipelineLayout({"layout", {layout.handle()}, {}});
    OxGpu::Sampler sampler = device().createSampler();
    // Stops the test early if a creation failed, since an invalid object's handle would make the
    // lookups below say nothing about the deleter.
    ASSERT_TRUE(texture.isValid() && view.isValid() && layout.isValid() && group.isValid() &&
                pipelineLayout.isValid() && sampler.isValid());

    const auto textureHandle = texture.handle();
    const auto viewHandle = view.handle();
    const auto layoutHandle = layout.handle();
    const auto groupHandle = group.handle();
    const auto pipelineLayoutHandle = pipelineLayout.handle();
    const auto samplerHandle = sampler.handle();
    const auto firstHandle = first.handle();
    const auto secondHandle = second.handle();
    // Looks up each saved handle and expects the same answer for them all. The parameter hides the
    // fixture's alive() inside the lambda, so the manager is asked directly.
    auto allAlive = [&](bool alive) {
        EXPECT_EQ(manager().getTexture(textureHandle) != nullptr, alive);
        EXPECT_EQ(manager().getTextureView(viewHandle) != nullptr, alive);
        EXPECT_EQ(manager().getBindGroupLayout(layoutHandle) != nullptr, alive);
        EXPECT_EQ(manager().getBindGroup(groupHandle) != nullptr, alive);
        EXPECT_EQ(manager().getPipelineLayout(pipelineLayoutHandle) != nullptr, alive);
        EXPECT_EQ(manager().getSampler(samplerHandle) != nullptr, alive);
        EXPECT_EQ(manager().getBuffer(firstHandle) != nullptr, alive);
        EXPECT_EQ(manager().getBuffer(secondHandle) != nullptr, alive);
    };

    // Handed over in an order of their own: dependants after what they depend on.
    OxGpuUtils::FrameResources& resources = deleter.resourcesForCurrentFrame();
    resources.textures.push_back(std::move(texture));
    resources.bindGroupLayouts.push_back(std::move(layout));
    resources.buffers.push_back(std::move(first));
    resources.buffers.push_back(std::move(second));
    resources.samplers.push_back(std::move(sampler));
    resources.pipelineLayouts.push_back(std::move(pipelineLayout));
    resources.bindGroups.push_back(std::move(group));
    resources.textureViews.push_back(std::move(view));
    deleter.advanceFrame();
    // Clears bit 1 only, leaving 0b01, so nothing may be gone yet. The later completion of slot 0
    // clears the last bit and releases the whole bucket at once.
    deleter.frameCompleted(1);
    allAlive(true);
    deleter.advanceFrame();
    deleter.frameCompleted(0);
    allAlive(false);
    EXPECT_TRUE(log.lines().empty());

    // The buffer handed over last was freed last, so its slot is the first one reused.
    const OxGpu::Buffer next = makeBuffer();
    EXPECT_EQ(next.handle().index, secondHandle.index);
}

// Destroying the device first is the fault here, so the validation layer's report of the
// objects still alive at that moment is expected.
class GpuResourceDeleterAfterItsDevice : public GpuResourceDeleter
{
protected:
    // Applies to the tests of this fixture only; the plain GpuResourceDeleter tests do not
    // tolerate that report through it.
    GpuResourceDeleterAfterItsDevice() { tolerateValidationError("VUID-vkDestroyDevice-device-00378"); }
};

// Hands over one unmapped and one mapped buffer, then destroys the device first. The unmapped
// buffer accounts for one error and the mapped one for two, which gives the expected 3.
TEST_F(GpuResourceDeleterAfterItsDevice, ReleasesWhatItHoldsWithOneErrorEach)
{
    // Held by pointer so that reset() can run the destructor at a chosen moment: after the device
    // is gone and while the log capture is active.
    auto deleter = std::make_unique<ResourceDeleter>(&device(), 2);
    deleter->resourcesForCurrentFrame().buffers.push_back(makeBuffer());
    OxGpu::Buffer mapped = makeBuffer();
    // The buffer is left mapped on purpose; the unmapping during its release is what adds the
    // extra error.
    ASSERT_NE(mapped.map(), nullptr);
    deleter->resourcesForCurrentFrame().buffers.push_back(std::move(mapped));
    // Replaces the fixture's device with an empty one, which destroys the real device while the
    // deleter still holds its buffers.
    adoptDevice(OxGpu::Device());

    OxGpuTest::LogCapture log;
    deleter.reset();
    // The mapped buffer is unmapped, then deleted: two operations, one error each.
    EXPECT_EQ(log.count("The resource's device was destroyed before it; nothing is done"), 3);
}

// With the device gone every delete that would reach it says so, which shows the order in which
// the deleter destroys the kinds it holds, whatever the order they were handed over in.
TEST_F(GpuResourceDeleterAfterItsDevice, DestroysKindsInItsOwnOrder)
{
    auto deleter = std::make_unique<ResourceDeleter>(&device(), 2);
    OxGpu::TextureOptions textureOptions;
    textureOptions.format = OxGpu::Format::R8G8B8A8_UNORM;
    textureOptions.extent = {4, 4, 1};
    textureOptions.usage = OxGpu::Flags(OxGpu::TextureUsageFlagBits::SampledBit);
    textureOptions.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
    OxGpu::Texture texture = device().createTexture(textureOptions);
    OxGpu::TextureView view = texture.createView();
    OxGpu::BindGroupLayoutOptions layoutOptions;
    layoutOptions.bindings = {{0,
                               1,
                               OxGpu::ResourceBindingType::UniformBuffer,
                               OxGpu::Flags(OxGpu::ShaderStageFlagBits::FragmentBit),
                               0,
                               {}}};
    OxGpu::BindGroupLayout layout = device().createBindGroupLayout(layoutOptions);
    OxGpu::PipelineLayout pipelineLayout = device().createPipelineLayout({"layout", {layout.handle()}, {}});
    // The hand-over order is pipeline layout, view, sampler, texture, bind group layout, buffer.
    // The order expected below is neither this one nor its exact reverse, so it can only come from
    // the deleter itself. No bind group is included, so its place in the order is not covered.
    OxGpuUtils::FrameResources& resources = deleter->resourcesForCurrentFrame();
    resources.pipelineLayouts.push_back(std::move(pipelineLayout));
    resources.textureViews.push_back(std::move(view));
    resources.samplers.push_back(device().createSampler());
    resources.textures.push_back(std::move(texture));
    resources.bindGroupLayouts.push_back(std::move(layout));
    resources.buffers.push_back(makeBuffer());
    adoptDevice(OxGpu::Device());

    // In spdlog the pattern "%!" prints only the name of the function that logged, which turns the
    // captured lines into a list of the delete functions in call order.
    OxGpuTest::LogCapture log({}, "%!");
    deleter.reset();
    EXPECT_EQ(log.lines(), (std::vector<std::string>{
                               "OxGpu::VulkanResourceManager::deleteBuffer",
                               "OxGpu::VulkanResourceManager::deleteBindGroupLayout",
                               "OxGpu::VulkanResourceManager::deleteTexture",
                               "OxGpu::VulkanResourceManager::deleteTextureView",
                               "OxGpu::VulkanResourceManager::deleteSampler",
                               "OxGpu::VulkanResourceManager::deletePipelineLayout",
                           }));
}

} // namespace
