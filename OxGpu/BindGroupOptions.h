/*
 * Describes the resources put into a bind group. Each entry pairs a binding number with a
 * BindingResource, a tagged union of small structs that hold non-owning handles. The alternative
 * stored decides the descriptor type, so choosing the struct is choosing the kind, and readers
 * fetch it back through get or resource.
 */
#pragma once

#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <cstdint>
#include <string_view>
#include <variant>
#include <vector>

namespace OxGpu {

// A sampler alone, for shaders that combine it with a separately bound texture.
struct SamplerBinding
{
    Handle<Sampler_t> sampler;
};

// Texture and sampler in one descriptor, unlike TextureViewBinding, which carries no sampler.
struct TextureViewSamplerBinding
{
    Handle<TextureView_t> textureView;
    Handle<Sampler_t> sampler;
    TextureLayout layout{TextureLayout::ShaderReadOnlyOptimal};
};

struct TextureViewBinding
{
    Handle<TextureView_t> textureView;
    TextureLayout layout{TextureLayout::ShaderReadOnlyOptimal};
};

struct ImageBinding
{
    Handle<TextureView_t> textureView;
    // General rather than a read-only layout, because storage images can be written by shaders.
    TextureLayout layout{TextureLayout::General};
};

struct InputAttachmentBinding
{
    Handle<TextureView_t> textureView;
    TextureLayout layout{TextureLayout::ShaderReadOnlyOptimal};
};

// Buffer bindings: a size of 0xFFFFFFFF binds the whole buffer.
struct UniformBufferBinding
{
    Handle<Buffer_t> buffer;
    uint32_t offset{0};
    // The marker is the 32-bit maximum, not Vulkan's 64-bit VK_WHOLE_SIZE, so it has to be
    // translated and not just widened.
    uint32_t size{0xFFFFFFFF};
};

struct StorageBufferBinding
{
    Handle<Buffer_t> buffer;
    uint32_t offset{0};
    uint32_t size{0xFFFFFFFF};
};

// Same shape as UniformBufferBinding but a distinct type, since the type alone selects the dynamic
// descriptor; in Vulkan the offset given at bind time is added to this one.
struct DynamicUniformBufferBinding
{
    Handle<Buffer_t> buffer;
    uint32_t offset{0};
    uint32_t size{0xFFFFFFFF};
};

struct AccelerationStructureBinding
{
    Handle<AccelerationStructure_t> accelerationStructure;
};

// A binding kind that writes nothing (the texel buffers and dynamic storage buffers have no
// resource shape); its type number is kept for the tag.
struct UnsupportedBinding
{
    ResourceBindingType type{ResourceBindingType::DynamicStorageBuffer};
};

// The resource of one entry; its kind is the Vulkan descriptor type the write uses.
class BindingResource
{
public:
    using Variant =
        std::variant<SamplerBinding, TextureViewSamplerBinding, TextureViewBinding, ImageBinding,
                     InputAttachmentBinding, UniformBufferBinding, StorageBufferBinding,
                     DynamicUniformBufferBinding, AccelerationStructureBinding, UnsupportedBinding>;

    BindingResource() = default;
    // Deliberately implicit, so a binding struct can be written directly in an entry; a type that
    // cannot convert to the variant fails to compile.
    template <typename T> BindingResource(const T& binding) : m_resource(binding) {}

    ResourceBindingType type() const
    {
        // One overload per alternative: a new struct added to Variant does not compile until it
        // has a matching case here.
        struct TypeOf
        {
            ResourceBindingType operator()(const SamplerBinding&) const
            {
                return ResourceBindingType::Sampler;
            }
            ResourceBindingType operator()(const TextureViewSamplerBinding&) const
            {
                return ResourceBindingType::CombinedImageSampler;
            }
            ResourceBindingType operator()(const TextureViewBinding&) const
            {
                return ResourceBindingType::SampledImage;
            }
            ResourceBindingType operator()(const ImageBinding&) const
            {
                return ResourceBindingType::StorageImage;
            }
            ResourceBindingType operator()(const InputAttachmentBinding&) const
            {
                return ResourceBindingType::InputAttachment;
            }
            ResourceBindingType operator()(const UniformBufferBinding&) const
            {
                return ResourceBindingType::UniformBuffer;
            }
            ResourceBindingType operator()(const StorageBufferBinding&) const
            {
                return ResourceBindingType::StorageBuffer;
            }
            ResourceBindingType operator()(const DynamicUniformBufferBinding&) const
            {
                return ResourceBindingType::DynamicUniformBuffer;
            }
            ResourceBindingType operator()(const AccelerationStructureBinding&) const
            {
                return ResourceBindingType::AccelerationStructure;
            }
            // The only case answered from stored data, because this one struct stands for several
            // kinds.
            ResourceBindingType operator()(const UnsupportedBinding& b) const { return b.type; }
        };
        return std::visit(TypeOf{}, m_resource);
    }
    const Variant& resource() const { return m_resource; }
    // Returns null when another alternative is held, so test the result; the pointer refers into
    // this object.
    template <typename T> const T* get() const { return std::get_if<T>(&m_resource); }

private:
    // A default resource reports UniformBuffer with a default buffer handle, not an empty state.
    Variant m_resource{UniformBufferBinding{}};
};

struct BindGroupEntry
{
    uint32_t binding{0};
    BindingResource resource;
    // Index within an array binding: with a count of 4, the values 0 to 3 address its elements.
    uint32_t arrayElement{0};
};

struct BindGroupOptions
{
    std::string_view label;
    // The entries are meant for this layout, so their binding numbers and kinds have to agree with
    // it.
    Handle<BindGroupLayout_t> layout;
    std::vector<BindGroupEntry> resources;
    uint32_t maxVariableArrayLength{0};
    Handle<BindGroupPool_t> bindGroupPool; // null: the device's internal pools
    bool implicitFree{true};
};

} // namespace OxGpu
