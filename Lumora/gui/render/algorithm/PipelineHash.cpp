/*
 * Turns vertex formats, shader programs and render states into numbers that can be compared in
 * place of the objects. A small record is flattened field by field into a ByteWriter and hashed
 * with murmurHash2; hashCombine then folds such results, in order, into a 64-bit running hash that
 * starts at 0. Larger hashes are built from smaller ones, so hashRenderStateSet folds in the
 * finished hashes of its parts. Nothing is kept between calls. The order and width of the fields
 * are part of the result, so changing either changes the keys.
 */
#include <Lumora/gui/render/algorithm/PipelineHash.h>

#include <Lumora/gui/RenderStateSet.h>
#include <Lumora/gui/ResourceFormat.h>
#include <Lumora/gui/ShaderProgram.h>

#include <cstring>
#include <type_traits>
#include <vector>

namespace Lumora::Render {

namespace {

constexpr uint32_t murmurMultiplier = 0x5bd1e995;
constexpr uint64_t fnvOffsetBasis = 0xcbf29ce484222325ull;
constexpr uint64_t fnvPrime = 0x100000001b3ull;

// One murmur round: k is scrambled on its own first and then folded into h, which carries the
// state from one word to the next.
void murmurMix(uint32_t& h, uint32_t k)
{
    k *= murmurMultiplier;
    k ^= k >> 24;
    k *= murmurMultiplier;
    h *= murmurMultiplier;
    h ^= k;
}

// The little-endian bytes of a record's fields, in the order they are appended. Records are
// small and hashed every frame for every drawable, so their bytes stay on the stack; only
// long block descriptions spill to the heap.
class ByteWriter
{
public:
    template <typename T> ByteWriter& add(T value)
    {
        // C++ leaves the size of bool to the implementation, so one explicit byte is written, 0 or
        // 1.
        if constexpr (std::is_same_v<T, bool>) {
            const uint8_t byte = value ? 1 : 0;
            append(&byte, 1);
        } else if constexpr (std::is_enum_v<T>) {
            add(static_cast<std::underlying_type_t<T>>(value));
        } else {
            // Structs and pointers are refused at compile time; copying a struct whole would also
            // hash its padding bytes.
            static_assert(std::is_arithmetic_v<T>);
            append(&value, sizeof(T)); // the machines built for are little-endian
        }
        return *this;
    }

    ByteWriter& add(const std::string& text)
    {
        // The length goes first so that neighbouring strings cannot run together: ab, c and a, bc
        // have the same characters but different lengths.
        add(uint32_t(text.size()));
        append(text.data(), text.size());
        return *this;
    }

    ByteWriter& add(const OxGpu::StencilOperationOptions& stencil)
    {
        return add(stencil.failOp)
            .add(stencil.passOp)
            .add(stencil.depthFailOp)
            .add(stencil.compareOp)
            .add(stencil.compareMask)
            .add(stencil.writeMask)
            .add(stencil.reference);
    }

    ByteWriter& add(const OxGpu::DepthBiasOptions& bias)
    {
        return add(bias.enabled).add(bias.biasConstantFactor).add(bias.biasClamp).add(bias.biasSlopeFactor);
    }

    ByteWriter& add(const ResourceMember& member)
    {
        // The child count precedes the children, so a nested member and a following sibling do not
        // give the same bytes. The recursion ends at members without children.
        add(member.name)
            .add(member.typeName)
            .add(member.offset)
            .add(member.size)
            .add(uint32_t(member.members.size()));
        for (const ResourceMember& child : member.members)
            add(child);
        return *this;
    }

    uint32_t hash() const
    {
        // The heap stays empty until the first spill and from then on holds the record from its
        // first byte, so one of the two is always complete.
        const uint8_t* bytes = m_heap.empty() ? m_inline : m_heap.data();
        return murmurHash2(bytes, m_size, uint32_t(m_size));
    }

private:
    void append(const void* data, size_t length)
    {
        const auto* bytes = static_cast<const uint8_t*>(data);
        // After a spill every later append must go to the heap too, or the record would be split.
        // With 90 bytes inline, 4 more still fit (94), while 8 more would make 98, above 96, so
        // the 90 are copied to the heap first.
        if (m_heap.empty() && m_size + length <= sizeof(m_inline)) {
            std::memcpy(m_inline + m_size, bytes, length);
        } else {
            if (m_heap.empty())
                m_heap.assign(m_inline, m_inline + m_size);
            m_heap.insert(m_heap.end(), bytes, bytes + length);
        }
        m_size += length;
    }

    // Left uninitialised: only the first m_size bytes are read, and only until a spill.
    uint8_t m_inline[96];
    size_t m_size{0};
    std::vector<uint8_t> m_heap;
};

// murmurHash2 of one value's bytes, seeded with their count, widened.
template <typename T> uint64_t valueHash(const T& value)
{
    return ByteWriter().add(value).hash();
}

uint64_t codeHash(const std::vector<uint32_t>& words)
{
    // Counted in bytes, not words. A stage without code hashes to 0, because seed, tail and length
    // are all 0 and the mixing leaves zero unchanged.
    const size_t bytes = words.size() * sizeof(uint32_t);
    return murmurHash2(words.data(), bytes, uint32_t(bytes));
}

} // namespace

uint32_t murmurHash2(const void* bytes, size_t length, uint32_t seed)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    uint32_t h = seed;
    size_t remaining = length;
    // Words are put together from single bytes, so the data needs no alignment. A 7-byte input
    // gives one word here and a 3-byte tail below.
    for (; remaining >= 4; remaining -= 4, data += 4)
        murmurMix(h, uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16 |
                         uint32_t(data[3]) << 24);
    uint32_t tail = 0;
    switch (remaining) {
    // The cases fall through on purpose: three leftover bytes fill bits 16 to 23, then 8 to 15,
    // then 0 to 7.
    case 3:
        tail ^= uint32_t(data[2]) << 16;
        [[fallthrough]];
    case 2:
        tail ^= uint32_t(data[1]) << 8;
        [[fallthrough]];
    case 1:
        tail ^= data[0];
        break;
    default:
        break;
    }
    // Runs even with no leftover bytes. A tail of 0 still multiplies h, so skipping it for lengths
    // divisible by 4 would give other hashes.
    murmurMix(h, tail);
    murmurMix(h, uint32_t(length));
    h ^= h >> 13;
    h *= murmurMultiplier;
    h ^= h >> 15;
    return h;
}

uint64_t fnv1a64(const void* bytes, size_t length)
{
    const auto* data = static_cast<const uint8_t*>(bytes);
    uint64_t hash = fnvOffsetBasis;
    for (size_t i = 0; i < length; ++i) {
        // XOR before multiply is what makes this the 1a variant; the other order gives different
        // hashes. An empty input returns the offset basis.
        hash ^= data[i];
        hash *= fnvPrime;
    }
    return hash;
}

void hashCombine(uint64_t& seed, uint64_t value)
{
    uint8_t raw[sizeof(value)];
    std::memcpy(raw, &value, sizeof(value));
    // The shifts read the old seed, so the order of calls matters: A then B generally differs from
    // B then A.
    seed ^= fnv1a64(raw, sizeof(raw)) + 0x9e3779b9u + (seed << 6) + (seed >> 2);
}

uint32_t hashVertexAttribute(const OxGpu::VertexAttribute& attribute)
{
    return ByteWriter()
        .add(attribute.location)
        .add(attribute.binding)
        .add(attribute.format)
        .add(attribute.offset)
        .hash();
}

uint32_t hashVertexBufferLayout(const OxGpu::VertexBufferLayout& layout)
{
    ByteWriter bytes;
    bytes.add(layout.binding).add(layout.stride).add(layout.inputRate);
    // A plain layout is binding, stride and rate alone; only a divisor other than 1 (a
    // layered pipeline's) is appended.
    if (layout.divisor != 1)
        bytes.add(layout.divisor);
    return bytes.hash();
}

uint32_t hashRenderTargetOptions(const OxGpu::RenderTargetOptions& target)
{
    const OxGpu::BlendOptions& blending = target.blending;
    return ByteWriter()
        .add(target.format)
        .add(target.writeMask)
        .add(blending.blendingEnabled)
        .add(blending.color.operation)
        .add(blending.color.srcFactor)
        .add(blending.color.dstFactor)
        .add(blending.alpha.operation)
        .add(blending.alpha.srcFactor)
        .add(blending.alpha.dstFactor)
        .hash();
}

uint32_t hashStencilOperationOptions(const OxGpu::StencilOperationOptions& stencil)
{
    return ByteWriter().add(stencil).hash();
}

uint32_t hashDepthBiasOptions(const OxGpu::DepthBiasOptions& bias)
{
    return ByteWriter().add(bias).hash();
}

uint32_t hashResourceBinding(const ResourceBinding& binding)
{
    return ByteWriter()
        .add(binding.binding)
        .add(binding.count)
        .add(binding.type)
        .add(binding.stages)
        .add(binding.flags)
        .add(binding.block)
        .hash();
}

uint32_t hashPushConstantRange(const OxGpu::PushConstantRange& range)
{
    return ByteWriter().add(range.offset).add(range.size).add(range.shaderStages).hash();
}

uint64_t hashVertexFormat(const OxGpu::VertexOptions& vertexFormat)
{
    uint64_t hash = 0;
    // Folded in list order, so the same attributes listed in another order generally give another
    // hash.
    for (const OxGpu::VertexAttribute& attribute : vertexFormat.attributes)
        hashCombine(hash, hashVertexAttribute(attribute));
    for (const OxGpu::VertexBufferLayout& layout : vertexFormat.buffers)
        hashCombine(hash, hashVertexBufferLayout(layout));
    return hash;
}

uint64_t hashShaderProgram(const ShaderProgram& program)
{
    uint64_t hash = 0;
    // All six stages are folded in, unused ones too, so that the position tells the stage: one
    // file used as vertex or as fragment shader gives different hashes.
    for (const auto* path :
         {&program.vertexShader, &program.fragmentShader, &program.geometryShader,
          &program.tessellationControlShader, &program.tessellationEvaluationShader, &program.computeShader})
        hashCombine(hash, fnv1a64(path->get()));
    for (const auto* code : {&program.vertexShaderCode(), &program.fragmentShaderCode(),
                             &program.geometryShaderCode(), &program.tessellationControlShaderCode(),
                             &program.tessellationEvaluationShaderCode(), &program.computeShaderCode()})
        hashCombine(hash, codeHash(*code));
    const ResourceFormat& format = program.resourceFormat();
    for (const ResourceSet& set : format.resourceSets) {
        // The set number precedes its bindings, which keeps binding 0 of set 0 apart from binding
        // 0 of set 1.
        hashCombine(hash, valueHash(set.set));
        for (const ResourceBinding& binding : set.bindings)
            hashCombine(hash, hashResourceBinding(binding));
    }
    for (const OxGpu::PushConstantRange& range : format.pushConstantRanges)
        hashCombine(hash, hashPushConstantRange(range));
    return hash;
}

uint64_t hashPrimitiveRasterizerState(const RenderStateSet& states)
{
    const PrimitiveRasterizerState& state = states.primitiveRasterizerState();
    uint64_t hash = 0;
    hashCombine(hash, valueHash(state.topology.get()));
    hashCombine(hash, valueHash(state.primitiveRestart.get()));
    hashCombine(hash, valueHash(state.cullMode.get()));
    hashCombine(hash, valueHash(state.frontFace.get()));
    hashCombine(hash, valueHash(state.polygonMode.get()));
    hashCombine(hash, valueHash(state.patchControlPoints.get()));
    hashCombine(hash, hashDepthBiasOptions(state.depthBias.get()));
    hashCombine(hash, valueHash(state.lineWidth.get()));
    return hash;
}

uint64_t hashDepthStencilState(const RenderStateSet& states)
{
    const DepthStencilState& state = states.depthStencilState();
    uint64_t hash = 0;
    hashCombine(hash, valueHash(state.format.get()));
    hashCombine(hash, valueHash(state.depthTestEnabled.get()));
    hashCombine(hash, valueHash(state.depthWritesEnabled.get()));
    hashCombine(hash, valueHash(state.depthCompareOperation.get()));
    hashCombine(hash, valueHash(state.stencilTestEnabled.get()));
    // Front and back go through the same function; only their order tells them apart.
    hashCombine(hash, hashStencilOperationOptions(state.stencilFront.get()));
    hashCombine(hash, hashStencilOperationOptions(state.stencilBack.get()));
    hashCombine(hash, valueHash(state.resolveDepthStencil.get()));
    return hash;
}

uint64_t hashRenderStateSet(const RenderStateSet& states)
{
    uint64_t hash = 0;
    hashCombine(hash, hashPrimitiveRasterizerState(states));
    hashCombine(hash, hashDepthStencilState(states));
    // Given a hash of its own first, like the states above, so that the outer hash takes one value
    // per state.
    uint64_t multisample = 0;
    hashCombine(multisample, valueHash(states.multisampleState().samples.get()));
    hashCombine(hash, multisample);
    // Without attachments this stays 0 and is still folded in below.
    uint64_t colorBlend = 0;
    for (const OxGpu::RenderTargetOptions& target : states.colorBlendState().attachments.get())
        hashCombine(colorBlend, hashRenderTargetOptions(target));
    hashCombine(hash, colorBlend);
    return hash;
}

} // namespace Lumora::Render
