/*
 * Supplies scoped enums for describing GPU objects, plus a small mechanism for combining flag
 * bits. An enum opts in when OXGPU_FLAG_BITS specialises IsFlagBits for it; the FlagBitsEnum
 * concept then admits it to the | and & operators, which return a plain integer of the enum's
 * underlying type. Enums without the macro get no such operators, so joining two layouts with |
 * does not compile. Masks of 32-bit enums fit Flags, while pipeline stages and accesses are 64
 * bits wide and need Flags64.
 */
#pragma once

#include <OxGpu/Format.h>

#include <cstdint>
#include <type_traits>

// The vocabulary in which callers describe GPU objects. Every enumerator carries the number of
// the Vulkan value of the same meaning (memory usages those of the classic allocator usages), so
// values pass to Vulkan unchanged.
namespace OxGpu {

using Flags = uint32_t;
using Flags64 = uint64_t;

// Flag-bit enums combine into a plain mask: `usage = TextureUsageFlagBits::SampledBit | ...`.
template <typename E> struct IsFlagBits : std::false_type
{
};

// False for a type without a specialisation, which removes the operators below from overload
// resolution instead of raising an error inside them.
template <typename E>
concept FlagBitsEnum = IsFlagBits<E>::value;

// Joins the first two bits of a chain: TransferDstBit | SampledBit gives 0x2 | 0x4 = 0x6 as a
// uint32_t, no longer an enum.
template <FlagBitsEnum E> constexpr std::underlying_type_t<E> operator|(E a, E b)
{
    return std::underlying_type_t<E>(a) | std::underlying_type_t<E>(b);
}

// Continues a chain: 0x6 | ColorAttachmentBit gives 0x16. E is deduced from b alone, so the mask
// must stand on the left.
template <FlagBitsEnum E> constexpr std::underlying_type_t<E> operator|(std::underlying_type_t<E> a, E b)
{
    return a | std::underlying_type_t<E>(b);
}

// Tests a bit in a mask: 0x16 & SampledBit gives 0x4, non-zero because the bit is set. The mask
// goes on the left here too.
template <FlagBitsEnum E> constexpr std::underlying_type_t<E> operator&(std::underlying_type_t<E> a, E b)
{
    return a & std::underlying_type_t<E>(b);
}

// Must be used inside this namespace, after the enum and before the first operator use, since a
// specialisation may not follow an implicit instantiation.
#define OXGPU_FLAG_BITS(E)                                                                                   \
    template <> struct IsFlagBits<E> : std::true_type                                                        \
    {                                                                                                        \
    }

// GpuOnly memory need not be visible to the CPU, so mapping it may fail; CpuToGpu suits uploads
// and GpuToCpu suits readback.
enum class MemoryUsage : uint32_t
{
    Unknown = 0,
    GpuOnly = 1,
    CpuOnly = 2,
    CpuToGpu = 3,
    GpuToCpu = 4,
};

enum class BufferUsageFlagBits : uint32_t
{
    TransferSrcBit = 0x1,
    TransferDstBit = 0x2,
    UniformTexelBufferBit = 0x4,
    StorageTexelBufferBit = 0x8,
    UniformBufferBit = 0x10,
    StorageBufferBit = 0x20,
    IndexBufferBit = 0x40,
    VertexBufferBit = 0x80,
    IndirectBufferBit = 0x100,
    ShaderBindingTableBit = 0x400,
    // Vulkan requires this usage on a buffer whose device address is queried.
    ShaderDeviceAddressBit = 0x20000,
    AccelerationStructureBuildInputReadOnlyBit = 0x80000,
    AccelerationStructureStorageBit = 0x100000,
};
OXGPU_FLAG_BITS(BufferUsageFlagBits);

enum class TextureUsageFlagBits : uint32_t
{
    TransferSrcBit = 0x1,
    TransferDstBit = 0x2,
    SampledBit = 0x4,
    StorageBit = 0x8,
    ColorAttachmentBit = 0x10,
    DepthStencilAttachmentBit = 0x20,
    TransientAttachmentBit = 0x40,
    InputAttachmentBit = 0x80,
};
OXGPU_FLAG_BITS(TextureUsageFlagBits);

// Cube is made as a 2D image with the cube-compatible flag; the others are Vulkan's image types.
enum class TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType2D = 1,
    TextureType3D = 2,
    TextureTypeCube = 3,
};

// Vulkan expects 6 layers for a cube view and a multiple of 6 for a cube array, so 12 layers make
// two cubes.
enum class ViewType : uint32_t
{
    ViewType1D = 0,
    ViewType2D = 1,
    ViewType3D = 2,
    ViewTypeCube = 3,
    ViewType1DArray = 4,
    ViewType2DArray = 5,
    ViewTypeCubeArray = 6,
};

enum class TextureTiling : uint32_t
{
    Optimal = 0,
    Linear = 1,
    DrmFormatModifier = 1000158000,
};

enum class SharingMode : uint32_t
{
    Exclusive = 0,
    Concurrent = 1,
};

// Each value equals its sample count: Samples8Bit is 8 and Samples64Bit is 0x40 = 64.
enum class SampleCountFlagBits : uint32_t
{
    Samples1Bit = 0x1,
    Samples2Bit = 0x2,
    Samples4Bit = 0x4,
    Samples8Bit = 0x8,
    Samples16Bit = 0x10,
    Samples32Bit = 0x20,
    Samples64Bit = 0x40,
};
OXGPU_FLAG_BITS(SampleCountFlagBits);

// Values jump from 8 to above a billion for layouts that came with Vulkan extensions, so a layout
// cannot index a table.
enum class TextureLayout : uint32_t
{
    // As the old layout of a transition it lets the driver discard the contents.
    Undefined = 0,
    General = 1,
    ColorAttachmentOptimal = 2,
    DepthStencilAttachmentOptimal = 3,
    DepthStencilReadOnlyOptimal = 4,
    ShaderReadOnlyOptimal = 5,
    TransferSrcOptimal = 6,
    TransferDstOptimal = 7,
    Preinitialized = 8,
    DepthReadOnlyStencilAttachmentOptimal = 1000117000,
    DepthAttachmentStencilReadOnlyOptimal = 1000117001,
    DepthAttachmentOptimal = 1000241000,
    DepthReadOnlyOptimal = 1000241001,
    StencilAttachmentOptimal = 1000241002,
    StencilReadOnlyOptimal = 1000241003,
    ReadOnlyOptimal = 1000314000,
    AttachmentOptimal = 1000314001,
    PresentSrc = 1000001002,
    SharedPresent = 1000111000,
    MaxEnum = 0x7FFFFFFF,
};

enum class TextureAspectFlagBits : uint32_t
{
    None = 0,
    ColorBit = 0x1,
    DepthBit = 0x2,
    StencilBit = 0x4,
    MetadataBit = 0x8,
    Plane0Bit = 0x10,
    Plane1Bit = 0x20,
    Plane2Bit = 0x40,
};
OXGPU_FLAG_BITS(TextureAspectFlagBits);

enum class ComponentSwizzle : uint32_t
{
    Identity = 0,
    Zero = 1,
    One = 2,
    R = 3,
    G = 4,
    B = 5,
    A = 6,
};

enum class FilterMode : uint32_t
{
    Nearest = 0,
    Linear = 1,
};

enum class MipmapFilterMode : uint32_t
{
    Nearest = 0,
    Linear = 1,
};

enum class AddressMode : uint32_t
{
    Repeat = 0,
    MirroredRepeat = 1,
    ClampToEdge = 2,
    ClampToBorder = 3,
    // Unlike the four modes above, this needs the samplerMirrorClampToEdge feature or its
    // extension.
    MirrorClampToEdge = 4,
};

// The numbers combine bitwise from Less 1, Equal 2 and Greater 4: LessOrEqual is 1 + 2 = 3 and
// NotEqual is 1 + 4 = 5.
enum class CompareOperation : uint32_t
{
    Never = 0,
    Less = 1,
    Equal = 2,
    LessOrEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterOrEqual = 6,
    Always = 7,
};

enum class SamplerYCbCrModelConversion : uint32_t
{
    RgbIdentity = 0,
    YCbCrIdentity = 1,
    YCbCr709 = 2,
    YCbCr601 = 3,
    YCbCr2020 = 4,
};

// In 8 bits, narrow range puts black at luma 16 and white at 235; full range uses 0 to 255.
enum class SamplerYCbCrRange : uint32_t
{
    ItuFull = 0,
    ItuNarrow = 1,
};

enum class ChromaLocation : uint32_t
{
    CositedEven = 0,
    Midpoint = 1,
};

enum class ResourceBindingType : uint32_t
{
    Sampler = 0,
    CombinedImageSampler = 1,
    SampledImage = 2,
    StorageImage = 3,
    UniformTexelBuffer = 4,
    StorageTexelBuffer = 5,
    UniformBuffer = 6,
    StorageBuffer = 7,
    // The two dynamic kinds take an extra offset when the bind group is bound, so one descriptor
    // can serve many ranges.
    DynamicUniformBuffer = 8,
    DynamicStorageBuffer = 9,
    InputAttachment = 10,
    AccelerationStructure = 1000150000,
};

enum class ResourceBindingFlagBits : uint32_t
{
    UpdateAfterBindBit = 0x1,
    UpdateUnusedWhilePendingBit = 0x2,
    PartiallyBoundBit = 0x4,
    // Vulkan allows this only on the binding with the highest number in its layout.
    VariableBindGroupEntriesCountBit = 0x8,
};
OXGPU_FLAG_BITS(ResourceBindingFlagBits);

enum class ShaderStageFlagBits : uint32_t
{
    VertexBit = 0x1,
    TessellationControlBit = 0x2,
    TessellationEvaluationBit = 0x4,
    GeometryBit = 0x8,
    FragmentBit = 0x10,
    ComputeBit = 0x20,
    // 0x1 + 0x2 + 0x4 + 0x8 + 0x10 = 0x1F; compute, task and mesh are not included.
    AllGraphics = 0x1F,
    TaskBit = 0x40,
    MeshBit = 0x80,
    RaygenBit = 0x100,
    AnyHitBit = 0x200,
    ClosestHitBit = 0x400,
    MissBit = 0x800,
    IntersectionBit = 0x1000,
    CallableBit = 0x2000,
};
OXGPU_FLAG_BITS(ShaderStageFlagBits);

// Six vertices make two triangles as TriangleList but four as TriangleStrip or TriangleFan.
enum class PrimitiveTopology : uint32_t
{
    PointList = 0,
    LineList = 1,
    LineStrip = 2,
    TriangleList = 3,
    TriangleStrip = 4,
    TriangleFan = 5,
    LineListWithAdjacency = 6,
    LineStripWithAdjacency = 7,
    TriangleListWithAdjacency = 8,
    TriangleStripWithAdjacency = 9,
    PatchList = 10,
};

enum class CullModeFlagBits : uint32_t
{
    None = 0x0,
    FrontBit = 0x1,
    BackBit = 0x2,
    FrontAndBack = 0x3,
};
OXGPU_FLAG_BITS(CullModeFlagBits);

enum class FrontFace : uint32_t
{
    CounterClockwise = 0,
    Clockwise = 1,
};

// Line and Point need the fillModeNonSolid device feature.
enum class PolygonMode : uint32_t
{
    Fill = 0,
    Line = 1,
    Point = 2,
};

enum class StencilOperation : uint32_t
{
    Keep = 0,
    Zero = 1,
    Replace = 2,
    // Incrementing an 8-bit stencil value of 255 leaves 255 here, while IncrementAndWrap turns it
    // into 0.
    IncrementAndClamp = 3,
    DecrementAndClamp = 4,
    Invert = 5,
    IncrementAndWrap = 6,
    DecrementAndWrap = 7,
};

// ReverseSubtract is destination minus source, the opposite of Subtract. Min and Max ignore the
// blend factors.
enum class BlendOperation : uint32_t
{
    Add = 0,
    Subtract = 1,
    ReverseSubtract = 2,
    Min = 3,
    Max = 4,
};

enum class BlendFactor : uint32_t
{
    Zero = 0,
    One = 1,
    SrcColor = 2,
    OneMinusSrcColor = 3,
    DstColor = 4,
    OneMinusDstColor = 5,
    SrcAlpha = 6,
    OneMinusSrcAlpha = 7,
    DstAlpha = 8,
    OneMinusDstAlpha = 9,
    ConstantColor = 10,
    OneMinusConstantColor = 11,
    ConstantAlpha = 12,
    OneMinusConstantAlpha = 13,
    SrcAlphaSaturate = 14,
    // The Src1 factors read a second fragment output and need the dualSrcBlend feature.
    Src1Color = 15,
    OneMinusSrc1Color = 16,
    Src1Alpha = 17,
    OneMinusSrc1Alpha = 18,
};

enum class ColorComponentFlagBits : uint32_t
{
    RBit = 0x1,
    GBit = 0x2,
    BBit = 0x4,
    ABit = 0x8,
    AllComponents = 0xF,
};
OXGPU_FLAG_BITS(ColorComponentFlagBits);

enum class VertexRate : uint32_t
{
    Vertex = 0,
    Instance = 1,
};

// The index size cannot be computed from the value: 2 << value gives 2 and 4 bytes for the first
// two, but None and Uint8 lie far outside that range.
enum class IndexType : uint32_t
{
    Uint16 = 0,
    Uint32 = 1,
    None = 1000165000,
    Uint8 = 1000265000,
};

// State listed as dynamic must be set in the command buffer before drawing; the pipeline's own
// value for it is ignored.
enum class DynamicState : uint32_t
{
    Viewport = 0,
    Scissor = 1,
    LineWidth = 2,
    DepthBias = 3,
    BlendConstants = 4,
    DepthBounds = 5,
    StencilCompareMask = 6,
    StencilWriteMask = 7,
    StencilReference = 8,
};

// Only Load preserves earlier contents; with DontCare they are undefined until written.
enum class AttachmentLoadOperation : uint32_t
{
    Load = 0,
    Clear = 1,
    DontCare = 2,
};

enum class AttachmentStoreOperation : uint32_t
{
    Store = 0,
    DontCare = 1,
};

enum class ResolveModeFlagBits : uint32_t
{
    None = 0x0,
    SampleZero = 0x1,
    Average = 0x2,
    Min = 0x4,
    Max = 0x8,
};
OXGPU_FLAG_BITS(ResolveModeFlagBits);

// Pipeline stages in the 64-bit synchronization2 numbering; the low 31 bits are the classic ones.
enum class PipelineStageFlagBit : uint64_t
{
    None = 0x0,
    TopOfPipeBit = 0x1,
    DrawIndirectBit = 0x2,
    VertexInputBit = 0x4,
    VertexShaderBit = 0x8,
    TessellationControlShaderBit = 0x10,
    TessellationEvaluationShaderBit = 0x20,
    GeometryShaderBit = 0x40,
    FragmentShaderBit = 0x80,
    EarlyFragmentTestBit = 0x100,
    LateFragmentTestBit = 0x200,
    ColorAttachmentOutputBit = 0x400,
    ComputeShaderBit = 0x800,
    // Covers copy, resolve, blit and clear together, which CopyBit through ClearBit name singly.
    TransferBit = 0x1000,
    BottomOfPipeBit = 0x2000,
    HostBit = 0x4000,
    AllGraphicsBit = 0x8000,
    AllCommandsBit = 0x10000,
    AccelerationStructureBuildBit = 0x2000000,
    RayTracingShaderBit = 0x200000,
    TaskShaderBit = 0x80000,
    MeshShaderBit = 0x100000,
    // From here on the values exceed 32 bits: narrowed to Flags, CopyBit (0x100000000) becomes 0
    // and the stage is lost.
    CopyBit = 0x100000000ULL,
    ResolveBit = 0x200000000ULL,
    BlitBit = 0x400000000ULL,
    ClearBit = 0x800000000ULL,
    IndexInputBit = 0x1000000000ULL,
    VertexAttributeInputBit = 0x2000000000ULL,
    PreRasterizationShadersBit = 0x4000000000ULL,
};
OXGPU_FLAG_BITS(PipelineStageFlagBit);

// Access masks in the 64-bit synchronization2 numbering.
enum class AccessFlagBit : uint64_t
{
    None = 0x0,
    IndirectCommandReadBit = 0x1,
    IndexReadBit = 0x2,
    VertexAttributeReadBit = 0x4,
    UniformReadBit = 0x8,
    InputAttachmentReadBit = 0x10,
    // Covers both sampled and storage reads, which ShaderSampledReadBit and ShaderStorageReadBit
    // tell apart.
    ShaderReadBit = 0x20,
    ShaderWriteBit = 0x40,
    ColorAttachmentReadBit = 0x80,
    ColorAttachmentWriteBit = 0x100,
    DepthStencilAttachmentReadBit = 0x200,
    DepthStencilAttachmentWriteBit = 0x400,
    TransferReadBit = 0x800,
    TransferWriteBit = 0x1000,
    HostReadBit = 0x2000,
    HostWriteBit = 0x4000,
    MemoryReadBit = 0x8000,
    MemoryWriteBit = 0x10000,
    AccelerationStructureReadBit = 0x200000,
    AccelerationStructureWriteBit = 0x400000,
    ShaderSampledReadBit = 0x100000000ULL,
    ShaderStorageReadBit = 0x200000000ULL,
    ShaderStorageWriteBit = 0x400000000ULL,
};
OXGPU_FLAG_BITS(AccessFlagBit);

enum class DependencyFlagBits : uint32_t
{
    ByRegionBit = 0x1,
    ViewLocalBit = 0x2,
    DeviceGroupBit = 0x4,
};
OXGPU_FLAG_BITS(DependencyFlagBits);

enum class QueueFlagBits : uint32_t
{
    GraphicsBit = 0x1,
    ComputeBit = 0x2,
    TransferBit = 0x4,
    SparseBindingBit = 0x8,
    ProtectedBit = 0x10,
};
OXGPU_FLAG_BITS(QueueFlagBits);

enum class CommandBufferLevel : uint32_t
{
    Primary = 0,
    Secondary = 1,
};

// External handle types of memory, fences and semaphores (the bits of each kind coincide for
// the types used here).
enum class ExternalMemoryHandleTypeFlagBits : uint32_t
{
    None = 0x0,
    OpaqueFD = 0x1,
    OpaqueWin32 = 0x2,
    OpaqueWin32Kmt = 0x4,
    D3D11Texture = 0x8,
    D3D11TextureKmt = 0x10,
    D3D12Heap = 0x20,
    D3D12Resource = 0x40,
    DmaBuf = 0x200,
};
OXGPU_FLAG_BITS(ExternalMemoryHandleTypeFlagBits);

enum class ExternalFenceHandleTypeFlagBits : uint32_t
{
    None = 0x0,
    OpaqueFD = 0x1,
    OpaqueWin32 = 0x2,
    OpaqueWin32Kmt = 0x4,
    SyncFD = 0x8,
};
OXGPU_FLAG_BITS(ExternalFenceHandleTypeFlagBits);

enum class ExternalSemaphoreHandleTypeFlagBits : uint32_t
{
    None = 0x0,
    OpaqueFD = 0x1,
    OpaqueWin32 = 0x2,
    OpaqueWin32Kmt = 0x4,
    D3D12Fence = 0x8,
    // A fence's SyncFD is 0x8, which here means D3D12Fence, so a mask must not be carried from one
    // kind to the other.
    SyncFD = 0x10,
};
OXGPU_FLAG_BITS(ExternalSemaphoreHandleTypeFlagBits);

enum class ColorSpace : uint32_t
{
    SRgbNonlinear = 0,
    ExtendedSRgbLinear = 1000104002,
    Hdr10St2084 = 1000104008,
};

// Fifo is the one mode that Vulkan requires surfaces to support, which makes it the usual
// fallback.
enum class PresentMode : uint32_t
{
    Immediate = 0,
    Mailbox = 1,
    Fifo = 2,
    FifoRelaxed = 3,
    SharedDemandRefresh = 1000111000,
    SharedContinuousRefresh = 1000111001,
};

// The bits combine to describe what a surface supports, but a Vulkan swapchain is created with
// exactly one of them.
enum class SurfaceTransformFlagBits : uint32_t
{
    IdentityBit = 0x1,
    Rotate90Bit = 0x2,
    Rotate180Bit = 0x4,
    Rotate270Bit = 0x8,
    HorizontalMirrorBit = 0x10,
    HorizontalMirrorRotate90Bit = 0x20,
    HorizontalMirrorRotate180Bit = 0x40,
    HorizontalMirrorRotate270Bit = 0x80,
    InheritBit = 0x100,
};
OXGPU_FLAG_BITS(SurfaceTransformFlagBits);

enum class CompositeAlphaFlagBits : uint32_t
{
    OpaqueBit = 0x1,
    PreMultipliedBit = 0x2,
    PostMultipliedBit = 0x4,
    InheritBit = 0x8,
};
OXGPU_FLAG_BITS(CompositeAlphaFlagBits);

// Acquisition and presentation outcomes; a suboptimal result counts as Success.
enum class PresentResult : uint32_t
{
    // Zero is a failure here, unlike in VkResult: a value-initialised result reads as OutOfMemory,
    // so success has to be tested by comparing with Success.
    OutOfMemory = 0,
    DeviceLost = 1,
    OutOfDate = 2,
    SurfaceLost = 3,
    Success = 4,
};

// Numerically VkPhysicalDeviceType. Default asks for a discrete GPU, else an integrated one.
enum class AdapterDeviceType : uint32_t
{
    Other = 0,
    IntegratedGpu = 1,
    DiscreteGpu = 2,
    VirtualGpu = 3,
    Cpu = 4,
    // Not a Vulkan device type: it expresses a preference and will not equal the type a physical
    // device reports.
    Default = 0x7FFFFFFE,
    MaxEnum = 0x7FFFFFFF,
};

enum class AccelerationStructureType : uint32_t
{
    TopLevel = 0,
    BottomLevel = 1,
    Generic = 2,
};

// Vulkan forbids combining PreferFastTraceBit with PreferFastBuildBit.
enum class BuildAccelerationStructureFlagBits : uint32_t
{
    None = 0x0,
    AllowUpdateBit = 0x1,
    AllowCompactionBit = 0x2,
    PreferFastTraceBit = 0x4,
    PreferFastBuildBit = 0x8,
    LowMemoryBit = 0x10,
};
OXGPU_FLAG_BITS(BuildAccelerationStructureFlagBits);

#undef OXGPU_FLAG_BITS

} // namespace OxGpu
