#pragma once

#include <OxGpu/GraphicsPipelineOptions.h>
#include <OxGpu/PipelineLayoutOptions.h>

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Lumora {

class RenderStateSet;
class ShaderProgram;
struct ResourceBinding;

// The hashes a pipeline key is made of. Records are hashed over the little-endian bytes of
// their fields (a bool as one byte), seeded with the number of bytes hashed, so that a key
// stays the same from run to run and machine to machine.
namespace Render {

// MurmurHash2A (the incremental MurmurHash2) of the bytes.
uint32_t murmurHash2(const void* bytes, size_t length, uint32_t seed);
// 64-bit FNV-1a of the bytes.
uint64_t fnv1a64(const void* bytes, size_t length);
inline uint64_t fnv1a64(std::string_view text)
{
    return fnv1a64(text.data(), text.size());
}
// seed ^= fnv1a64(value) + 0x9e3779b9 + (seed << 6) + (seed >> 2).
void hashCombine(uint64_t& seed, uint64_t value);

uint32_t hashVertexAttribute(const OxGpu::VertexAttribute& attribute);
// Binding, stride and input rate; the divisor follows only when it is not 1.
uint32_t hashVertexBufferLayout(const OxGpu::VertexBufferLayout& layout);
uint32_t hashRenderTargetOptions(const OxGpu::RenderTargetOptions& target);
uint32_t hashStencilOperationOptions(const OxGpu::StencilOperationOptions& stencil);
uint32_t hashDepthBiasOptions(const OxGpu::DepthBiasOptions& bias);
uint32_t hashResourceBinding(const ResourceBinding& binding);
uint32_t hashPushConstantRange(const OxGpu::PushConstantRange& range);

uint64_t hashVertexFormat(const OxGpu::VertexOptions& vertexFormat);
// Stage paths, the SPIR-V of every stage and the reflected resource format: two programs made
// from different code in memory (no paths) differ although their reflection is equal.
uint64_t hashShaderProgram(const ShaderProgram& program);
uint64_t hashPrimitiveRasterizerState(const RenderStateSet& states);
uint64_t hashDepthStencilState(const RenderStateSet& states);
// All four states, whatever the set overrides.
uint64_t hashRenderStateSet(const RenderStateSet& states);

} // namespace Render
} // namespace Lumora
