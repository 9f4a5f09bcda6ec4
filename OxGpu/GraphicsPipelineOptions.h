#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace OxGpu {

struct SpecializationConstant {
    uint32_t constantId{ 0 };
    // A bool reaches the shader as a 4-byte 0 or 1; the others as their own bytes.
    std::variant<bool, int32_t, uint32_t, float, double> value;
};

struct ShaderStage {
    Handle<ShaderModule_t> shaderModule;
    ShaderStageFlagBits stage{ ShaderStageFlagBits::VertexBit };
    std::string entryPoint{ "main" };
    std::vector<SpecializationConstant> specializationConstants;
};

struct VertexBufferLayout {
    uint32_t binding{ 0 };
    uint32_t stride{ 0 };
    VertexRate inputRate{ VertexRate::Vertex };
    // Instance rate only: each element serves this many consecutive instances. Other than 1
    // needs the adapter's vertexAttributeInstanceRateDivisor; 0 (every instance of a draw takes
    // the element of its first instance) its vertexAttributeInstanceRateZeroDivisor.
    uint32_t divisor{ 1 };

    bool operator==(const VertexBufferLayout &) const = default;
};

struct VertexAttribute {
    uint32_t location{ 0 };
    uint32_t binding{ 0 };
    Format format{ Format::UNDEFINED };
    uint64_t offset{ 0 }; // Vulkan takes the low 32 bits

    bool operator==(const VertexAttribute &) const = default;
};

struct VertexOptions {
    std::vector<VertexBufferLayout> buffers;
    std::vector<VertexAttribute> attributes;

    bool operator==(const VertexOptions &) const = default;
};

struct BlendComponent {
    BlendOperation operation{ BlendOperation::Add };
    BlendFactor srcFactor{ BlendFactor::One };
    BlendFactor dstFactor{ BlendFactor::Zero };

    bool operator==(const BlendComponent &) const = default;
};

struct BlendOptions {
    bool blendingEnabled{ false };
    BlendComponent color;
    BlendComponent alpha;

    bool operator==(const BlendOptions &) const = default;
};

struct RenderTargetOptions {
    Format format{ Format::UNDEFINED };
    Flags writeMask{ 0xF }; // ColorComponentFlagBits
    BlendOptions blending;

    bool operator==(const RenderTargetOptions &) const = default;
};

struct StencilOperationOptions {
    StencilOperation failOp{ StencilOperation::Keep };
    StencilOperation passOp{ StencilOperation::Keep };
    StencilOperation depthFailOp{ StencilOperation::Keep };
    CompareOperation compareOp{ CompareOperation::Never };
    uint32_t compareMask{ 0 };
    uint32_t writeMask{ 0 };
    uint32_t reference{ 0 };

    bool operator==(const StencilOperationOptions &) const = default;
};

struct DepthStencilOptions {
    Format format{ Format::UNDEFINED }; // UNDEFINED: no depth attachment
    bool depthTestEnabled{ false };
    bool depthWritesEnabled{ false };
    CompareOperation depthCompareOperation{ CompareOperation::Never };
    bool stencilTestEnabled{ false };
    StencilOperationOptions stencilFront;
    StencilOperationOptions stencilBack;
    // Gives a multisampled pipeline's own render pass a depth resolve attachment.
    bool resolveDepthStencil{ false };
    bool depthClampEnabled{ false };
};

struct DepthBiasOptions {
    bool enabled{ false };
    float biasConstantFactor{ 0.0f };
    float biasClamp{ 0.0f };
    float biasSlopeFactor{ 0.0f };

    bool operator==(const DepthBiasOptions &) const = default;
};

struct PrimitiveOptions {
    PrimitiveTopology topology{ PrimitiveTopology::TriangleList };
    bool primitiveRestart{ false };
    Flags cullMode{ 0x2 }; // CullModeFlagBits: back
    FrontFace frontFace{ FrontFace::CounterClockwise };
    PolygonMode polygonMode{ PolygonMode::Fill };
    uint32_t patchControlPoints{ 0 };
    DepthBiasOptions depthBias;
    float lineWidth{ 1.0f };
    bool rasterizerDiscardEnabled{ false };
};

struct MultisampleOptions {
    SampleCountFlagBits samples{ SampleCountFlagBits::Samples1Bit };
    std::vector<uint32_t> sampleMasks{ 0xFFFFFFFF };
    bool alphaToCoverageEnabled{ false };
};

struct GraphicsPipelineOptions {
    std::string_view label;
    std::vector<ShaderStage> shaderStages;
    Handle<PipelineLayout_t> layout;
    VertexOptions vertex;
    std::vector<RenderTargetOptions> renderTargets;
    DepthStencilOptions depthStencil;
    PrimitiveOptions primitive;
    MultisampleOptions multisample;
    uint32_t viewCount{ 1 };
    std::vector<DynamicState> dynamicStates; // after viewport and scissor, which are always dynamic
    Handle<RenderPass_t> renderPass;         // null: the pipeline makes and owns a matching one
    uint32_t subpassIndex{ 0 };
};

} // namespace OxGpu
