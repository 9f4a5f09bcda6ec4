#pragma once

#include <OxGpu/Buffer.h>

namespace OxGpu {

// The shader-group handles of a ray-tracing pipeline in a buffer of their own. Nothing in this
// system creates one; destroying it releases its buffer.
class RayTracingShaderBindingTable
{
public:
    RayTracingShaderBindingTable() = default;
    explicit RayTracingShaderBindingTable(Buffer buffer) : m_buffer(std::move(buffer)) {}
    RayTracingShaderBindingTable(RayTracingShaderBindingTable&&) noexcept = default;
    RayTracingShaderBindingTable& operator=(RayTracingShaderBindingTable&&) noexcept = default;

    const Buffer& buffer() const { return m_buffer; }
    bool isValid() const { return m_buffer.isValid(); }

private:
    Buffer m_buffer;
};

} // namespace OxGpu
