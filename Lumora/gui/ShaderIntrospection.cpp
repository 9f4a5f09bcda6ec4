/*
 * Turns a SPIR-V module into the resource layout, push-constant ranges and vertex inputs that
 * pipelines are built from. introspectShaderModule is the entry that checks raw code: it validates
 * the words, parses them, bounds the set numbers, and only then runs the three reflection steps on
 * the parsed module. Each step gathers its findings in a local list and appends them to the
 * caller's output at the end, so a reflection error leaves that output as it was. Helpers report
 * trouble by throwing, and the steps turn that into a log entry. Results of several stages can
 * pile up in one ResourceFormat.
 */
#include <Lumora/gui/ShaderIntrospection.h>

#include <OxUtils/Logging.h>

#include <fmt/format.h>
#include <spirv-tools/libspirv.hpp>
#include <spirv_cross/spirv_cross.hpp>
#include <vulkan/vulkan_core.h>

#include <algorithm>
#include <exception>
#include <optional>

namespace Lumora::Render {

namespace {

// Result numbers of the reflection library the engine used to build on; they stay in the log
// so that old and new reports read alike.
enum class ReflectionResult : int {
    Success = 0,
    // Covers both a module the validator rejects and an exception thrown while the module is
    // parsed or first queried.
    ParseFailed = 2,
    InvalidCodeSize = 9,
    InvalidMagicNumber = 10,
    SetNumberOverflow = 13,
};

// Compared with the first word as stored, so a module in the opposite byte order is rejected as
// well.
constexpr uint32_t SpirvMagic = 0x07230203;
// The header holds the magic number, version, generator, id bound and a reserved word.
constexpr size_t SpirvHeaderWords = 5;
// Bind-group layouts are made for every set number up to the highest, so an absurd set number
// from a hostile module must not get that far. No device binds more sets than this.
constexpr uint32_t MaxDescriptorSets = 64;
// Marks an input without a location decoration; 0 cannot serve, as it is a valid location.
constexpr uint32_t NoLocation = 0xFFFFFFFF;

// These values must match VkDescriptorType, because they are stored as plain numbers in
// ResourceBinding::type.
constexpr uint32_t DescriptorSampler = 0;
constexpr uint32_t DescriptorCombinedImageSampler = 1;
constexpr uint32_t DescriptorSampledImage = 2;
constexpr uint32_t DescriptorStorageImage = 3;
constexpr uint32_t DescriptorUniformTexelBuffer = 4;
constexpr uint32_t DescriptorStorageTexelBuffer = 5;
constexpr uint32_t DescriptorUniformBuffer = 6;
constexpr uint32_t DescriptorStorageBuffer = 7;
// No SPIR-V resource kind maps to this directly; collect picks it by the name of the block type.
constexpr uint32_t DescriptorUniformBufferDynamic = 8;
constexpr uint32_t DescriptorInputAttachment = 10;
constexpr uint32_t DescriptorAccelerationStructure = 1000150000;

// Maps an execution model to the matching Vulkan shader stage bit. An unknown model gives 0, which
// is not treated as an error here.
uint32_t stageBit(spv::ExecutionModel model)
{
    // Switching on the plain number lets the cases below use numeric models next to the named
    // enumerators.
    switch (static_cast<uint32_t>(model)) {
    case spv::ExecutionModelVertex: return 0x1;
    case spv::ExecutionModelTessellationControl: return 0x2;
    case spv::ExecutionModelTessellationEvaluation: return 0x4;
    case spv::ExecutionModelGeometry: return 0x8;
    case spv::ExecutionModelFragment: return 0x10;
    case spv::ExecutionModelGLCompute: return 0x20;
    case 5267: // task (NV)
    case 5364: // task (EXT)
        return 0x40;
    case 5268: // mesh (NV)
    case 5365: // mesh (EXT)
        return 0x80;
    case 5313: return 0x100;  // ray generation
    // The ray tracing bits do not rise with the model numbers, so they cannot be computed by
    // shifting.
    case 5314: return 0x1000; // intersection
    case 5315: return 0x200;  // any hit
    case 5316: return 0x400;  // closest hit
    case 5317: return 0x800;  // miss
    case 5318: return 0x2000; // callable
    default: return 0;
    }
}

uint32_t moduleStage(const spirv_cross::Compiler& module)
{
    return stageBit(module.get_execution_model());
}

// Number of descriptors: the product of every array dimension; a runtime array counts 0.
uint32_t descriptorCount(const spirv_cross::Compiler& module, const spirv_cross::SPIRType& type)
{
    // Both factors stay below 2^32, so the 64-bit product cannot overflow before it is clamped. An
    // array of [4][3] gives 12, and a plain variable keeps the starting 1.
    uint64_t count = 1;
    for (size_t i = 0; i < type.array.size(); ++i) {
        uint64_t dimension = type.array[i];
        // For a dimension that is not a literal, the array entry is the id of a constant, not a
        // length. The constant's value is read instead, which for a specialization constant is its
        // default.
        if (i < type.array_size_literal.size() && !type.array_size_literal[i])
            dimension = module.get_constant(type.array[i]).scalar();
        count = std::min<uint64_t>(count * dimension, UINT32_MAX);
    }
    return static_cast<uint32_t>(count);
}

// Declared ahead because describeStruct and describeMember call each other for nested blocks.
ResourceMember describeStruct(const spirv_cross::Compiler& module, const spirv_cross::SPIRType& type,
                              std::string name, int depth);

// The parser looks member decorations up without bounds checks: make sure they are there.
void requireOffset(const spirv_cross::Compiler& module, const spirv_cross::SPIRType& type, uint32_t index)
{
    // The exception ends the whole reflection step that asked for the block, not just this member.
    if (!module.has_member_decoration(type.self, index, spv::DecorationOffset))
        throw std::runtime_error("block member without an offset");
}

ResourceMember describeMember(const spirv_cross::Compiler& module, const spirv_cross::SPIRType& parent,
                              uint32_t index, int depth)
{
    // Must come before the offset and size queries below, which rely on the decoration being
    // there.
    requireOffset(module, parent, index);
    const spirv_cross::SPIRType& memberType = module.get_type(parent.member_types[index]);
    ResourceMember member;
    // For a nested struct this fills in the type name and the inner members; other members keep
    // both empty. An array of structs is described once, by its element.
    if (memberType.basetype == spirv_cross::SPIRType::Struct)
        member = describeStruct(module, memberType, {}, depth + 1);
    // These assignments must follow the struct description, which would otherwise overwrite them.
    // For an array member the size spans the whole array, so 4 elements with a stride of 32 give
    // 128.
    member.name = module.get_member_name(parent.self, index);
    member.offset = module.type_struct_member_offset(parent, index);
    member.size = static_cast<uint32_t>(module.get_declared_struct_member_size(parent, index));
    return member;
}

// Builds the tree of a block with offsets relative to the struct that directly holds each member.
// `depth` is 0 for the outermost struct and grows by one per nested level.
ResourceMember describeStruct(const spirv_cross::Compiler& module, const spirv_cross::SPIRType& type,
                              std::string name, int depth)
{
    // Struct nesting is bounded by the validator, but a cap keeps the recursion safe regardless.
    if (depth > 64)
        throw std::runtime_error("struct nesting too deep");
    ResourceMember block;
    block.name = std::move(name);
    block.typeName = module.get_name(type.self);
    // Members first: describing them checks their decorations, nested structs included, before
    // the size computation walks them.
    for (uint32_t i = 0; i < type.member_types.size(); ++i)
        block.members.push_back(describeMember(module, type, i, depth));
    block.size = static_cast<uint32_t>(module.get_declared_struct_size(type));
    return block;
}

bool isTexelBuffer(const spirv_cross::SPIRType& type)
{
    // The image dimension only has meaning for image types, so structs are ruled out first.
    return type.basetype != spirv_cross::SPIRType::Struct && type.image.dim == spv::DimBuffer;
}

// Carries the set number beside the binding, since ResourceBinding has no field for it;
// introspectDescriptorSets sorts and groups by it.
struct ReflectedBinding {
    uint32_t set;
    ResourceBinding binding;
};

// Appends one entry per resource. `type` is the usual descriptor type of the list, and
// `texelBufferType` replaces it for images whose dimension is a buffer; callers whose list has no
// such images pass the same value twice.
void collect(const spirv_cross::Compiler& module, const spirv_cross::SmallVector<spirv_cross::Resource>& resources,
             uint32_t type, uint32_t texelBufferType, bool isBlock, uint32_t stages,
             std::vector<ReflectedBinding>& out)
{
    for (const spirv_cross::Resource& resource : resources) {
        // The variable's own type keeps the array dimensions needed for the count, while the base
        // type is stripped of them and identifies the block or image.
        const spirv_cross::SPIRType& varType = module.get_type(resource.type_id);
        const spirv_cross::SPIRType& baseType = module.get_type(resource.base_type_id);
        ReflectedBinding reflected{};
        // A missing decoration reads as 0, so a resource without a set or binding number lands in
        // set 0 or at binding 0.
        reflected.set = module.get_decoration(resource.id, spv::DecorationDescriptorSet);
        reflected.binding.binding = module.get_decoration(resource.id, spv::DecorationBinding);
        reflected.binding.count = descriptorCount(module, varType);
        reflected.binding.type = isTexelBuffer(baseType) ? texelBufferType : type;
        reflected.binding.stages = stages;
        reflected.binding.flags = 0;
        if (isBlock && baseType.basetype == spirv_cross::SPIRType::Struct) {
            // The block's name is that of the variable, while its typeName is that of the struct;
            // the test below looks at the latter.
            reflected.binding.block = describeStruct(module, baseType, module.get_name(resource.id), 0);
            // A uniform block of type "MyEntity" thus becomes 8 instead of 6. Stages that share
            // such a binding must all use a type name with this ending, or mergeResourceSets sees
            // two types and reports a conflict.
            if (standardResourceTypeFromName(reflected.binding.block.typeName) == StandardResourceType::Entity)
                reflected.binding.type = DescriptorUniformBufferDynamic;
        }
        out.push_back(std::move(reflected));
    }
}

uint32_t inputFormat(const spirv_cross::SPIRType& type)
{
    // Keeps the table index below within 0 to 3.
    if (type.vecsize < 1 || type.vecsize > 4)
        return VK_FORMAT_UNDEFINED;
    // Each table is ordered by component count: a vector of three floats has index 2 and gives
    // VK_FORMAT_R32G32B32_SFLOAT, which is 106.
    const size_t c = type.vecsize - 1;
    using B = spirv_cross::SPIRType;
    static constexpr VkFormat f16[] = { VK_FORMAT_R16_SFLOAT, VK_FORMAT_R16G16_SFLOAT, VK_FORMAT_R16G16B16_SFLOAT,
                                        VK_FORMAT_R16G16B16A16_SFLOAT };
    static constexpr VkFormat s16[] = { VK_FORMAT_R16_SINT, VK_FORMAT_R16G16_SINT, VK_FORMAT_R16G16B16_SINT,
                                        VK_FORMAT_R16G16B16A16_SINT };
    static constexpr VkFormat u16[] = { VK_FORMAT_R16_UINT, VK_FORMAT_R16G16_UINT, VK_FORMAT_R16G16B16_UINT,
                                        VK_FORMAT_R16G16B16A16_UINT };
    static constexpr VkFormat f32[] = { VK_FORMAT_R32_SFLOAT, VK_FORMAT_R32G32_SFLOAT, VK_FORMAT_R32G32B32_SFLOAT,
                                        VK_FORMAT_R32G32B32A32_SFLOAT };
    static constexpr VkFormat s32[] = { VK_FORMAT_R32_SINT, VK_FORMAT_R32G32_SINT, VK_FORMAT_R32G32B32_SINT,
                                        VK_FORMAT_R32G32B32A32_SINT };
    static constexpr VkFormat u32[] = { VK_FORMAT_R32_UINT, VK_FORMAT_R32G32_UINT, VK_FORMAT_R32G32B32_UINT,
                                        VK_FORMAT_R32G32B32A32_UINT };
    static constexpr VkFormat f64[] = { VK_FORMAT_R64_SFLOAT, VK_FORMAT_R64G64_SFLOAT, VK_FORMAT_R64G64B64_SFLOAT,
                                        VK_FORMAT_R64G64B64A64_SFLOAT };
    static constexpr VkFormat s64[] = { VK_FORMAT_R64_SINT, VK_FORMAT_R64G64_SINT, VK_FORMAT_R64G64B64_SINT,
                                        VK_FORMAT_R64G64B64A64_SINT };
    static constexpr VkFormat u64[] = { VK_FORMAT_R64_UINT, VK_FORMAT_R64G64_UINT, VK_FORMAT_R64G64B64_UINT,
                                        VK_FORMAT_R64G64B64A64_UINT };
    // Component types without a table, such as booleans, end as VK_FORMAT_UNDEFINED.
    switch (type.basetype) {
    case B::Half: return f16[c];
    case B::Short: return s16[c];
    case B::UShort: return u16[c];
    case B::Float: return f32[c];
    case B::Int: return s32[c];
    case B::UInt: return u32[c];
    case B::Double: return f64[c];
    case B::Int64: return s64[c];
    case B::UInt64: return u64[c];
    default: return VK_FORMAT_UNDEFINED;
    }
}

// The checks made before the module reaches the parser, which trusts its input: header size,
// magic number, then the SPIR-V validator for everything structural.
ReflectionResult checkModule(const std::vector<uint32_t>& code)
{
    // Has to come first, because the next check reads code[0].
    if (code.size() < SpirvHeaderWords)
        return ReflectionResult::InvalidCodeSize;
    if (code[0] != SpirvMagic)
        return ReflectionResult::InvalidMagicNumber;
    // Layout rules that drivers relax through extensions must not reject working shaders, so
    // block layouts are checked in their most lenient form: members must still carry offsets,
    // which the parser reads without checking.
    spvtools::ValidatorOptions options;
    // Scalar layout lets a member sit at any offset aligned to its scalar component, for instance
    // a three-float vector at offset 4.
    options.SetScalarBlockLayout(true);
    options.SetAllowLocalSizeId(true);
    // The universal environment applies the rules of SPIR-V itself, without those that Vulkan
    // adds.
    spvtools::SpirvTools tools(SPV_ENV_UNIVERSAL_1_6);
    // A validator context that could not be created counts as a failed parse, so no module gets
    // through unvalidated.
    if (!tools.IsValid() || !tools.Validate(code.data(), code.size(), options))
        return ReflectionResult::ParseFailed;
    return ReflectionResult::Success;
}

bool setNumbersInRange(const spirv_cross::Compiler& module)
{
    // Push constants and stage inputs are left out because they belong to no descriptor set. A new
    // resource kind collected in introspectDescriptorSets needs its list added here too.
    const spirv_cross::ShaderResources resources = module.get_shader_resources();
    for (const auto* list : { &resources.uniform_buffers, &resources.storage_buffers, &resources.storage_images,
                              &resources.sampled_images, &resources.separate_images, &resources.separate_samplers,
                              &resources.subpass_inputs, &resources.acceleration_structures }) {
        for (const spirv_cross::Resource& resource : *list) {
            // Set 63 is the highest accepted; a missing decoration reads as 0 and passes.
            if (module.get_decoration(resource.id, spv::DecorationDescriptorSet) >= MaxDescriptorSets)
                return false;
        }
    }
    return true;
}

} // namespace

} // namespace Lumora::Render

// The specialisation must stand outside Lumora::Render and ahead of the OX_WARN call that formats
// a result, hence the namespace closed above and reopened below.
template<>
struct fmt::formatter<Lumora::Render::ReflectionResult> : fmt::formatter<std::string_view> {
    template<typename FormatContext>
    auto format(Lumora::Render::ReflectionResult result, FormatContext& ctx) const
    {
        // ParseFailed, for example, is logged as SpvReflectResult(2).
        return fmt::format_to(ctx.out(), "SpvReflectResult({})", static_cast<int>(result));
    }
};

namespace Lumora::Render {

// Classifies a block by the ending of its type name, with case taken into account: "SkyCamera" is
// a Camera, while "CameraData" and "Light" are None. No name can have two of these endings, so the
// order of the tests does not matter.
StandardResourceType standardResourceTypeFromName(std::string_view typeName)
{
    if (typeName.ends_with("Entity"))
        return StandardResourceType::Entity;
    if (typeName.ends_with("Camera"))
        return StandardResourceType::Camera;
    if (typeName.ends_with("Material"))
        return StandardResourceType::Material;
    if (typeName.ends_with("Lights"))
        return StandardResourceType::Lights;
    return StandardResourceType::None;
}

// Collects the bindings of one stage, sorts them, and appends them to `format` as sets. The
// callback sees each binding in sorted order before it is stored; it runs outside the try block,
// so an exception it throws reaches the caller.
void introspectDescriptorSets(const spirv_cross::Compiler& module, ResourceFormat& format,
                              const std::shared_ptr<spdlog::logger>& logger, const ResourceBindingCallback& callback)
{
    std::vector<ReflectedBinding> reflected;
    try {
        const uint32_t stages = moduleStage(module);
        const spirv_cross::ShaderResources r = module.get_shader_resources();
        // Only the two buffer lists are described as blocks; the rest leave ResourceBinding::block
        // empty.
        collect(module, r.uniform_buffers, DescriptorUniformBuffer, DescriptorUniformBuffer, true, stages, reflected);
        collect(module, r.storage_buffers, DescriptorStorageBuffer, DescriptorStorageBuffer, true, stages, reflected);
        // Texel buffers have no list of their own: they turn up among the images and are told
        // apart in collect.
        collect(module, r.sampled_images, DescriptorCombinedImageSampler, DescriptorUniformTexelBuffer, false, stages,
                reflected);
        collect(module, r.separate_images, DescriptorSampledImage, DescriptorUniformTexelBuffer, false, stages,
                reflected);
        collect(module, r.storage_images, DescriptorStorageImage, DescriptorStorageTexelBuffer, false, stages,
                reflected);
        collect(module, r.separate_samplers, DescriptorSampler, DescriptorSampler, false, stages, reflected);
        collect(module, r.subpass_inputs, DescriptorInputAttachment, DescriptorInputAttachment, false, stages,
                reflected);
        collect(module, r.acceleration_structures, DescriptorAccelerationStructure, DescriptorAccelerationStructure,
                false, stages, reflected);
    } catch (const std::exception&) {
        // Nothing has been appended and no callback has run at this point, so `format` keeps just
        // what it held before.
        OX_CRITICAL(logger, "Lumora::Render::introspectDescriptorSets",
                    "Failed to enumerate shader stage descriptor sets");
        return;
    }

    // Sets by number, bindings by number within a set: the order in which layouts are built.
    std::stable_sort(reflected.begin(), reflected.end(), [](const ReflectedBinding& a, const ReflectedBinding& b) {
        // Entries given as set and binding (1,0), (0,2), (0,1) come out as (0,1), (0,2), (1,0).
        return a.set != b.set ? a.set < b.set : a.binding.binding < b.binding.binding;
    });
    // Each stage appends sets of its own; merging them across stages is mergeResourceSets' job.
    std::vector<ResourceSet> sets;
    // The sort puts equal set numbers side by side, so comparing with the last set is enough to
    // group them.
    for (ReflectedBinding& entry : reflected) {
        if (callback)
            callback(entry.binding, entry.set);
        if (sets.empty() || sets.back().set != entry.set)
            sets.push_back(ResourceSet{ entry.set, {} });
        // Moves the binding away, so the callback above has to run first.
        sets.back().bindings.push_back(std::move(entry.binding));
    }
    // Sets appended by earlier stages stay in front, so a set number can occur several times until
    // the list is merged.
    format.resourceSets.insert(format.resourceSets.end(), std::make_move_iterator(sets.begin()),
                               std::make_move_iterator(sets.end()));
}

// Adds one range for each push-constant block that has members, tagged with this module's stage.
// Ranges of different stages are kept apart, even when they overlap.
void introspectPushConstantRanges(const spirv_cross::Compiler& module, ResourceFormat& format,
                                  const std::shared_ptr<spdlog::logger>& logger)
{
    std::vector<OxGpu::PushConstantRange> ranges;
    try {
        const uint32_t stages = moduleStage(module);
        const spirv_cross::ShaderResources r = module.get_shader_resources();
        for (const spirv_cross::Resource& resource : r.push_constant_buffers) {
            const spirv_cross::SPIRType& type = module.get_type(resource.base_type_id);
            // Also guarantees that the loop below sees at least one member and replaces the
            // UINT32_MAX start value.
            if (type.basetype != spirv_cross::SPIRType::Struct || type.member_types.empty())
                continue;
            // No name is passed, as only offsets and sizes are used from the description.
            const ResourceMember block = describeStruct(module, type, {}, 0);
            uint32_t offset = UINT32_MAX;
            for (const ResourceMember& member : block.members)
                offset = std::min(offset, member.offset);
            // The block size counts from offset 0, so it is also the end of the range. With two
            // 16-byte members at 64 and 80 the size is 96, which gives offset 64 and size 32. The
            // comparison below keeps the unsigned subtraction from wrapping.
            const uint32_t end = block.size;
            // The range starts at the first member a stage uses, so stages can split one block.
            ranges.push_back(OxGpu::PushConstantRange{ offset, end > offset ? end - offset : 0, stages });
        }
    } catch (const std::exception&) {
        OX_CRITICAL(logger, "Lumora::Render::introspectPushConstantRanges", "Failed to enumerate push constant ranges");
        return;
    }
    format.pushConstantRanges.insert(format.pushConstantRanges.end(), ranges.begin(), ranges.end());
}

// Appends the module's located inputs, sorted by location among themselves; entries already in
// `inputs` are neither sorted nor checked for duplicates.
void introspectInputVariables(const spirv_cross::Compiler& module, std::vector<InputVariable>& inputs,
                              const std::shared_ptr<spdlog::logger>& logger)
{
    std::vector<InputVariable> found;
    try {
        const spirv_cross::ShaderResources r = module.get_shader_resources();
        for (const spirv_cross::Resource& resource : r.stage_inputs) {
            // Built-in inputs such as the vertex index are supplied by the pipeline, not by a
            // vertex buffer.
            if (module.has_decoration(resource.id, spv::DecorationBuiltIn))
                continue;
            // The decoration's presence is tested because a missing one would read as 0 and pass
            // for a real location 0.
            const uint32_t location = module.has_decoration(resource.id, spv::DecorationLocation)
                                              ? module.get_decoration(resource.id, spv::DecorationLocation)
                                              : NoLocation;
            if (location == NoLocation || location == 0x7FFFFFFF)
                continue;
            InputVariable input;
            input.location = location;
            // An input whose type has no matching format is still reported, with
            // VK_FORMAT_UNDEFINED.
            input.format = inputFormat(module.get_type(resource.type_id));
            input.name = module.get_name(resource.id);
            if (module.has_decoration(resource.id, spv::DecorationUserSemantic))
                input.semantic = module.get_decoration_string(resource.id, spv::DecorationUserSemantic);
            found.push_back(std::move(input));
        }
    } catch (const std::exception&) {
        OX_CRITICAL(logger, "Lumora::Render::introspectInputVariables", "Failed to enumerate input variables");
        return;
    }
    std::stable_sort(found.begin(), found.end(),
                     [](const InputVariable& a, const InputVariable& b) { return a.location < b.location; });
    inputs.insert(inputs.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
}

// Gives no return value: a rejected module shows only as a warning in the log, with `format` and
// `inputs` unchanged and the callback not called.
void introspectShaderModule(const std::vector<uint32_t>& code, ResourceFormat& format,
                            const std::shared_ptr<spdlog::logger>& logger, const ResourceBindingCallback& callback,
                            std::vector<InputVariable>* inputs)
{
    ReflectionResult result = checkModule(code);
    // Left empty until the checks pass, since constructing the compiler parses the code; it lives
    // outside the try block because the steps below use it.
    std::optional<spirv_cross::Compiler> module;
    if (result == ReflectionResult::Success) {
        try {
            module.emplace(code);
            // The result is dropped; the call is made inside this try block so that an exception
            // from it rejects the module here.
            moduleStage(*module); // a module without an entry point has no stage to reflect
            if (!setNumbersInRange(*module))
                result = ReflectionResult::SetNumberOverflow;
        } catch (const std::exception&) {
            result = ReflectionResult::ParseFailed;
        }
    }
    if (result != ReflectionResult::Success) {
        OX_WARN(logger, "Lumora::Render::introspectShaderModule", "Shader Module Introspection Failed: {}", result);
        return;
    }
    // Each step catches its own reflection errors, so one that fails does not keep the next from
    // running, and `format` can end up with push-constant ranges but no sets.
    introspectDescriptorSets(*module, format, logger, callback);
    introspectPushConstantRanges(*module, format, logger);
    // Callers that do not need vertex inputs pass a null pointer.
    if (inputs)
        introspectInputVariables(*module, *inputs, logger);
}

} // namespace Lumora::Render
