/*
 * Checks how pipeline options are translated into Vulkan create-info structures, entirely on the
 * CPU and without a device. Specialization constants are packed into a byte block with a table of
 * entries, shader stages are gathered in a container that backs their pointers, and the remaining
 * options go through one state object built from them. The Vulkan structures point into storage
 * held by these objects, so the tests read them while the owning object is still in scope.
 */
#include <OxGpu/vulkan/VulkanGraphicsPipelineState.h>
#include <OxGpu/vulkan/VulkanShaderStages.h>

#include <gtest/gtest.h>

#include <cstring>

using namespace OxGpu;

TEST(PipelineSpecialization, ConstantsSitBackToBack)
{
    // A 4-byte float, an 8-byte double and a 4-byte integer give the offsets 0, 4 and 12 and a
    // block of 16 bytes. The double is not padded to an 8-byte boundary.
    const SpecializationData data = makeSpecializationData({{0, 1.5f}, {1, 2.25}, {7, int32_t(-3)}});
    ASSERT_EQ(data.entries.size(), 3u);
    EXPECT_EQ(data.entries[0].offset, 0u);
    EXPECT_EQ(data.entries[0].size, 4u);
    EXPECT_EQ(data.entries[1].offset, 4u);
    EXPECT_EQ(data.entries[1].size, 8u);
    EXPECT_EQ(data.entries[2].offset, 12u);
    EXPECT_EQ(data.entries[2].size, 4u);
    // The id is carried over as given and need not match the position in the list: entry 2 has id
    // 7.
    EXPECT_EQ(data.entries[2].constantID, 7u);
    ASSERT_EQ(data.data.size(), 16u);
    double d = 0.0;
    // At offset 4 the double may be misaligned for its type, so its bytes are copied out instead
    // of being read through a cast pointer.
    std::memcpy(&d, data.data.data() + 4, sizeof(d));
    EXPECT_EQ(d, 2.25);
    int32_t i = 0;
    std::memcpy(&i, data.data.data() + 12, sizeof(i));
    EXPECT_EQ(i, -3);
}

TEST(PipelineSpecialization, BoolIsFourBytes)
{
    // Vulkan reads a boolean constant as a 32-bit VkBool32, so a one-byte C++ bool has to be
    // widened. Two of them fill 8 bytes, as the words 1 and 0.
    const SpecializationData data = makeSpecializationData({{0, true}, {1, false}});
    ASSERT_EQ(data.data.size(), 8u);
    uint32_t words[2] = {};
    std::memcpy(words, data.data.data(), sizeof(words));
    EXPECT_EQ(words[0], 1u);
    EXPECT_EQ(words[1], 0u);
}

TEST(PipelineSpecialization, StagesPointIntoStableStorage)
{
    VulkanShaderStages stages;
    ShaderStage vertex;
    vertex.entryPoint = "vsMain";
    vertex.specializationConstants = {{3, 1.0f}};
    // This stage keeps the default entry point and has no constants, so it must end up with "main"
    // and a null specialization pointer.
    ShaderStage fragment;
    fragment.stage = ShaderStageFlagBits::FragmentBit;
    stages.append(VK_NULL_HANDLE, vertex);
    // The second append may make the storage grow. The first stage is inspected only afterwards,
    // so its name and specialization pointers must have survived that.
    stages.append(VK_NULL_HANDLE, fragment);
    ASSERT_EQ(stages.infos().size(), 2u);
    EXPECT_STREQ(stages.infos()[0].pName, "vsMain");
    ASSERT_NE(stages.infos()[0].pSpecializationInfo, nullptr);
    EXPECT_EQ(stages.infos()[0].pSpecializationInfo->pMapEntries[0].constantID, 3u);
    EXPECT_EQ(stages.infos()[1].stage, VK_SHADER_STAGE_FRAGMENT_BIT);
    EXPECT_STREQ(stages.infos()[1].pName, "main");
    EXPECT_EQ(stages.infos()[1].pSpecializationInfo, nullptr);
}

struct SampleShadingCase
{
    SampleCountFlagBits samples;
    // Whether per-sample shading is expected to be switched on for this sample count.
    bool shading;
};

class PipelineSampleShading : public testing::TestWithParam<SampleShadingCase>
{
};

TEST_P(PipelineSampleShading, MultisampledPipelinesShadePerSample)
{
    GraphicsPipelineOptions options;
    options.multisample.samples = GetParam().samples;
    const VulkanGraphicsPipelineState state(options);
    // The plain cast relies on the library's sample counts having the same numeric values as
    // Vulkan's bits.
    EXPECT_EQ(state.multisample.rasterizationSamples, static_cast<VkSampleCountFlagBits>(GetParam().samples));
    EXPECT_EQ(state.multisample.sampleShadingEnable, GetParam().shading ? VK_TRUE : VK_FALSE);
    // A fraction of 1.0 asks for a separate shading of each covered sample. It is the same in the
    // single-sampled case, where the disabled flag makes Vulkan ignore it.
    EXPECT_EQ(state.multisample.minSampleShading, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Samples, PipelineSampleShading,
                         testing::Values(SampleShadingCase{SampleCountFlagBits::Samples1Bit, false},
                                         SampleShadingCase{SampleCountFlagBits::Samples4Bit, true}));

TEST(PipelineState, SampleMasks)
{
    // Default options already carry a sample mask with all 32 bits set.
    GraphicsPipelineOptions options;
    {
        const VulkanGraphicsPipelineState state(options);
        ASSERT_NE(state.multisample.pSampleMask, nullptr);
        EXPECT_EQ(state.multisample.pSampleMask[0], 0xFFFFFFFFu);
    }
    // With the list empty the pointer must be null, which Vulkan treats as a mask that excludes no
    // sample.
    options.multisample.sampleMasks.clear();
    const VulkanGraphicsPipelineState state(options);
    EXPECT_EQ(state.multisample.pSampleMask, nullptr);
}

TEST(PipelineState, ViewportAndScissorComeFirstAmongDynamicStates)
{
    GraphicsPipelineOptions options;
    options.dynamicStates = {DynamicState::StencilReference, DynamicState::LineWidth};
    const VulkanGraphicsPipelineState state(options);
    // The two requested states follow the two built-in ones in the order they were given, which
    // makes four.
    ASSERT_EQ(state.dynamic.dynamicStateCount, 4u);
    EXPECT_EQ(state.dynamic.pDynamicStates[0], VK_DYNAMIC_STATE_VIEWPORT);
    EXPECT_EQ(state.dynamic.pDynamicStates[1], VK_DYNAMIC_STATE_SCISSOR);
    EXPECT_EQ(state.dynamic.pDynamicStates[2], VK_DYNAMIC_STATE_STENCIL_REFERENCE);
    EXPECT_EQ(state.dynamic.pDynamicStates[3], VK_DYNAMIC_STATE_LINE_WIDTH);
    // Viewports are set while recording, so no pointer is needed here, but Vulkan still wants the
    // count.
    EXPECT_EQ(state.viewport.pViewports, nullptr);
    EXPECT_EQ(state.viewport.viewportCount, 1u);
}

TEST(PipelineState, VertexAttributeOffsetKeepsLow32Bits)
{
    GraphicsPipelineOptions options;
    options.vertex.buffers = {{0, 12, VertexRate::Vertex}};
    // The offset is 2^32 + 16, while Vulkan's field holds 32 bits, so 0x10 is what remains.
    options.vertex.attributes = {{0, 0, Format::R32G32B32_SFLOAT, 0x1'0000'0010ull}};
    const VulkanGraphicsPipelineState state(options);
    ASSERT_EQ(state.vertexInput.vertexAttributeDescriptionCount, 1u);
    EXPECT_EQ(state.vertexInput.pVertexAttributeDescriptions[0].offset, 0x10u);
    EXPECT_EQ(state.vertexInput.pVertexBindingDescriptions[0].stride, 12u);
}

TEST(PipelineState, BlendAttachmentPerRenderTarget)
{
    GraphicsPipelineOptions options;
    RenderTargetOptions blended;
    blended.blending.blendingEnabled = true;
    blended.blending.color = {BlendOperation::Add, BlendFactor::SrcAlpha, BlendFactor::OneMinusSrcAlpha};
    // One blended and one default target show that blending is set per attachment and that the
    // order is kept.
    options.renderTargets = {blended, RenderTargetOptions{}};
    options.depthStencil.depthClampEnabled = true;
    const VulkanGraphicsPipelineState state(options);
    ASSERT_EQ(state.colorBlend.attachmentCount, 2u);
    EXPECT_EQ(state.colorBlend.pAttachments[0].blendEnable, VK_TRUE);
    EXPECT_EQ(state.colorBlend.pAttachments[0].srcColorBlendFactor, VK_BLEND_FACTOR_SRC_ALPHA);
    EXPECT_EQ(state.colorBlend.pAttachments[0].dstColorBlendFactor, VK_BLEND_FACTOR_ONE_MINUS_SRC_ALPHA);
    EXPECT_EQ(state.colorBlend.pAttachments[1].blendEnable, VK_FALSE);
    // 0xF is the red, green, blue and alpha write bits together, so a default target writes all
    // channels.
    EXPECT_EQ(state.colorBlend.pAttachments[1].colorWriteMask, 0xFu);
    // The clamp flag is given with the depth options, but Vulkan keeps it in the rasterization
    // state.
    EXPECT_EQ(state.rasterization.depthClampEnable, VK_TRUE);
    EXPECT_EQ(state.rasterization.cullMode, VK_CULL_MODE_BACK_BIT);
}

// Divisors other than 1 of instance-rate bindings reach the divisor state; a divisor on a
// vertex-rate binding means nothing, and without any the state stays out of the chain.
TEST(PipelineState, InstanceRateDivisorsAreChainedOnlyWhenNeeded)
{
    GraphicsPipelineOptions options;
    // Binding 0 is dropped for its vertex rate and binding 1 because 1 is Vulkan's default, which
    // leaves bindings 2 and 3. The divisor 0 of binding 3 is kept: it makes all instances read the
    // same element.
    options.vertex.buffers = {{0, 12, VertexRate::Vertex, 2},
                              {1, 16, VertexRate::Instance, 1},
                              {2, 16, VertexRate::Instance, 2},
                              {3, 16, VertexRate::Instance, 0}};
    {
        const VulkanGraphicsPipelineState state(options);
        // The chain points at a member of the state object itself, so the create info is usable
        // only while that object exists at the same address.
        ASSERT_EQ(state.vertexInput.pNext, &state.vertexDivisorState);
        ASSERT_EQ(state.vertexDivisorState.vertexBindingDivisorCount, 2u);
        EXPECT_EQ(state.vertexDivisorState.pVertexBindingDivisors[0].binding, 2u);
        EXPECT_EQ(state.vertexDivisorState.pVertexBindingDivisors[0].divisor, 2u);
        EXPECT_EQ(state.vertexDivisorState.pVertexBindingDivisors[1].binding, 3u);
        EXPECT_EQ(state.vertexDivisorState.pVertexBindingDivisors[1].divisor, 0u);
    }
    // Keeps bindings 0 and 1, neither of which needs a divisor entry.
    options.vertex.buffers.resize(2);
    const VulkanGraphicsPipelineState state(options);
    EXPECT_EQ(state.vertexInput.pNext, nullptr);
}
