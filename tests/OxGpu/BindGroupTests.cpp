/*
 * Checks how bind groups get their descriptor sets and give them back. A group created without a
 * pool draws on pools the device record keeps and grows by itself; a group created with a caller's
 * pool has to live with that pool's limits. The fixture makes one layout and one 256-byte uniform
 * buffer for the tests to share, and can swap the manager's set allocator to imitate exhaustion
 * without filling a real pool. Results are read from the manager's records and from the captured
 * log.
 */
#include <OxGpu/BindGroup.h>
#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Buffer.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <tests/OxGpu/support/GpuTest.h>
#include <tests/OxGpu/support/LogCapture.h>

#include <gtest/gtest.h>

namespace {

using namespace OxGpu;

class GpuBindGroups : public OxGpuTest::GpuTest
{
protected:
    void SetUp() override
    {
        GpuTest::SetUp();
        BindGroupLayoutOptions options;
        options.bindings = {
            {0, 1, ResourceBindingType::UniformBuffer, Flags(ShaderStageFlagBits::VertexBit), 0, {}}};
        m_layout = device().createBindGroupLayout(options);
        BufferOptions bufferOptions;
        bufferOptions.size = 256;
        bufferOptions.usage = Flags(BufferUsageFlagBits::UniformBufferBit);
        bufferOptions.memoryUsage = MemoryUsage::CpuToGpu;
        m_buffer = device().createBuffer(bufferOptions);
    }

    // The default, null pool handle selects the device's internal pools; passing a handle ties the
    // group to that pool.
    BindGroupOptions groupOptions(Handle<BindGroupPool_t> pool = {})
    {
        BindGroupOptions options;
        options.layout = m_layout;
        options.resources = {{0, UniformBufferBinding{m_buffer, 0, 0xFFFFFFFF}}};
        options.bindGroupPool = pool;
        return options;
    }

    // Returns the device record's own list, not a copy, so each call shows its present state. New
    // pools are appended: front() is the oldest and back() the newest.
    const std::vector<Handle<BindGroupPool_t>>& internalPools()
    {
        return manager().getDevice(deviceHandle())->bindGroupPools;
    }

    // Fails the next `failures` allocations with out-of-pool memory, then lets the driver answer.
    void failAllocations(int failures)
    {
        // The lambda holds its own copy of the counter and is mutable, so the count carries on
        // from one allocation to the next.
        manager().descriptorSetAllocator = [failures](VkDevice device,
                                                      const VkDescriptorSetAllocateInfo* info,
                                                      VkDescriptorSet* set) mutable {
            // With failures = 1 the first call sees 1 and fails, leaving 0; the second sees 0 and
            // reaches the driver.
            if (failures-- > 0)
                return VK_ERROR_OUT_OF_POOL_MEMORY;
            return vkAllocateDescriptorSets(device, info, set);
        };
    }

    BindGroupLayout m_layout;
    Buffer m_buffer;
};

TEST_F(GpuBindGroups, FirstBindGroupMakesOneInternalPool)
{
    EXPECT_TRUE(internalPools().empty());
    BindGroup first = device().createBindGroup(groupOptions());
    BindGroup second = device().createBindGroup(groupOptions());
    ASSERT_TRUE(first.isValid());
    ASSERT_TRUE(second.isValid());
    // An ASSERT, since front() below would be undefined on an empty list.
    ASSERT_EQ(internalPools().size(), 1u);
    EXPECT_EQ(manager().getBindGroup(first)->bindGroupPool, internalPools().front());
    EXPECT_EQ(manager().getBindGroupPool(internalPools().front())->bindGroups.size(), 2u);

    // Assigning an empty BindGroup releases the old one, which must also drop out of its pool's
    // list: 2 becomes 1.
    first = BindGroup{};
    EXPECT_EQ(manager().getBindGroupPool(internalPools().front())->bindGroups.size(), 1u);
}

TEST_F(GpuBindGroups, ExhaustedInternalPoolGrowsByOnePoolAndRetriesOnce)
{
    // Made with the real allocator, so one internal pool already exists when the failure strikes.
    BindGroup early = device().createBindGroup(groupOptions());
    OxGpuTest::LogCapture log;
    // One failure uses up the first try; the retry on the new pool then reaches the driver.
    failAllocations(1);
    BindGroup group = device().createBindGroup(groupOptions());
    ASSERT_TRUE(group.isValid());
    ASSERT_EQ(internalPools().size(), 2u);
    EXPECT_EQ(manager().getBindGroup(group)->bindGroupPool, internalPools().back());
    // Growing must not move or invalidate sets handed out earlier: the early group still belongs
    // to the first pool and still has its set.
    EXPECT_EQ(manager().getBindGroup(early)->bindGroupPool, internalPools().front());
    EXPECT_NE(manager().getBindGroup(early)->descriptorSet, VkDescriptorSet(VK_NULL_HANDLE));
    EXPECT_TRUE(log.contains("info: Internal BindGroup pool out of memory, creating additional pool"));
}

TEST_F(GpuBindGroups, SecondExhaustionFailsAndLeavesOneMorePoolPerAttempt)
{
    BindGroup early = device().createBindGroup(groupOptions());
    OxGpuTest::LogCapture log;
    // Far more failures than the two calls can use up, so the retry on the fresh pool fails as
    // well.
    failAllocations(1000);
    EXPECT_FALSE(device().createBindGroup(groupOptions()).isValid());
    // The pool added for the failed retry stays: 1 becomes 2 here, and the next attempt makes it
    // 3.
    EXPECT_EQ(internalPools().size(), 2u);
    EXPECT_FALSE(device().createBindGroup(groupOptions()).isValid());
    EXPECT_EQ(internalPools().size(), 3u);
    // One error for each failed creation, not one for each failed allocation.
    EXPECT_EQ(log.count("error: Error when allocating descriptor set: UNKNOWN RESULT"), 2);
}

TEST_F(GpuBindGroups, ExhaustedCallersPoolFailsWithoutNewPools)
{
    BindGroupPoolOptions poolOptions;
    poolOptions.uniformBufferCount = 4;
    poolOptions.maxBindGroups = 4;
    // Vulkan lets single sets be freed back to a pool only if the pool was created with this flag.
    poolOptions.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    const Handle<BindGroupPool_t> pool = manager().createBindGroupPool(deviceHandle(), poolOptions);
    ASSERT_TRUE(pool.isValid());

    OxGpuTest::LogCapture log;
    // A single failure is enough to show that there is no retry: a second allocation would have
    // succeeded.
    failAllocations(1);
    EXPECT_FALSE(device().createBindGroup(groupOptions(pool)).isValid());
    EXPECT_TRUE(internalPools().empty());
    const auto lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "error: BindGroupPool out of memory");
    EXPECT_EQ(lines[1], "error: Error when allocating descriptor set: UNKNOWN RESULT");
    // The pool is held by a bare handle rather than an owning object, so the test deletes it
    // itself.
    manager().deleteBindGroupPool(pool);
}

TEST_F(GpuBindGroups, DeletedPoolLeavesBindGroupsWithoutSets)
{
    BindGroupPoolOptions poolOptions;
    poolOptions.uniformBufferCount = 4;
    poolOptions.maxBindGroups = 4;
    poolOptions.flags = VK_DESCRIPTOR_POOL_CREATE_FREE_DESCRIPTOR_SET_BIT;
    const Handle<BindGroupPool_t> pool = manager().createBindGroupPool(deviceHandle(), poolOptions);
    BindGroup group = device().createBindGroup(groupOptions(pool));
    ASSERT_TRUE(group.isValid());

    // Destroying a Vulkan pool frees its sets, so the group's record has to forget its set while
    // the group itself lives on.
    manager().deleteBindGroupPool(pool);
    ASSERT_NE(manager().getBindGroup(group), nullptr);
    EXPECT_EQ(manager().getBindGroup(group)->descriptorSet, VkDescriptorSet(VK_NULL_HANDLE));

    OxGpuTest::LogCapture log;
    // Each update of a group without a set is refused with an error of its own, hence two calls
    // and a count of 2.
    group.update({0, UniformBufferBinding{m_buffer, 0, 64}});
    group.update({0, UniformBufferBinding{m_buffer, 0, 64}});
    EXPECT_EQ(log.count("error: BindGroup Vulkan Handle is NULL, unable to update. This can happen if the "
                        "BindGroupPool has been reset."),
              2);

    // Its slot is freed even though there is no set left to free.
    const Handle<BindGroup_t> handle = group.handle();
    // The handle was copied beforehand because group no longer refers to the record after this
    // assignment.
    group = BindGroup{};
    EXPECT_EQ(manager().getBindGroup(handle), nullptr);
}

TEST_F(GpuBindGroups, LayoutKeepsItsBindingsSorted)
{
    BindGroupLayoutOptions options;
    // Given in the order 3, 0, 1 and expected back as 0, 1, 3.
    options.bindings = {
        {3, 1, ResourceBindingType::UniformBuffer, Flags(ShaderStageFlagBits::FragmentBit), 0, {}},
        {0, 1, ResourceBindingType::CombinedImageSampler, Flags(ShaderStageFlagBits::FragmentBit), 0, {}},
        {1, 1, ResourceBindingType::DynamicUniformBuffer, Flags(ShaderStageFlagBits::VertexBit), 0, {}}};
    BindGroupLayout layout = device().createBindGroupLayout(options);
    ASSERT_TRUE(layout.isValid());
    const auto& bindings = manager().getBindGroupLayout(layout)->bindings;
    ASSERT_EQ(bindings.size(), 3u);
    EXPECT_EQ(bindings[0].binding, 0u);
    EXPECT_EQ(bindings[1].binding, 1u);
    EXPECT_EQ(bindings[2].binding, 3u);
    // The type has to travel with its number: binding 3 was declared first, as a uniform buffer.
    EXPECT_EQ(bindings[2].resourceType, ResourceBindingType::UniformBuffer);
}

TEST_F(GpuBindGroups, EntriesWithoutAResourceShapeWriteNothing)
{
    BindGroup group = device().createBindGroup(groupOptions());
    OxGpuTest::LogCapture log;
    // A write of a dynamic storage buffer to a uniform-buffer binding would be a validation error.
    group.update({0, UnsupportedBinding{ResourceBindingType::DynamicStorageBuffer}});
    EXPECT_TRUE(log.lines().empty());
}

TEST_F(GpuBindGroups, ExplicitFreeFromInternalPoolsIsReported)
{
    OxGpuTest::LogCapture log;
    BindGroupOptions options = groupOptions();
    // Explicit freeing contradicts the internal pools, yet it is an error in the log and not a
    // failure: the group is still created.
    options.implicitFree = false;
    BindGroup group = device().createBindGroup(options);
    EXPECT_TRUE(group.isValid());
    EXPECT_TRUE(log.contains("error: BindGroups with explicit free option must not use internal pools"));
}

TEST_F(GpuBindGroups, PoolWithoutFreeFlagKeepsItsSetsUntilItGoes)
{
    BindGroupPoolOptions poolOptions;
    poolOptions.uniformBufferCount = 2;
    poolOptions.maxBindGroups = 2;
    // No flags are set, so this pool cannot take back single sets; the complaint comes when a
    // group is created from it, not when it is released.
    const Handle<BindGroupPool_t> pool = manager().createBindGroupPool(deviceHandle(), poolOptions);
    OxGpuTest::LogCapture log;
    BindGroup group = device().createBindGroup(groupOptions(pool));
    EXPECT_TRUE(log.contains("error: BindGroupPool does not support individual BindGroup free."));
    // Freeing the set back to this pool would be invalid; deleting the group only frees its slot.
    group = BindGroup{};
    manager().deleteBindGroupPool(pool);
}

} // namespace
