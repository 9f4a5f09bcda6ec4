#pragma once

#include <Lumora/gui/Buffer.h>

#include <bindings/Binding.h>

#include <cstdint>

namespace Lumora {

// A buffer whose memory usage and usage are fixed: the base's `memoryUsage` and `usage` are
// bound to the preset's own values and therefore read-only.
template<uint32_t MemoryUsageValue, uint32_t UsageBit1, uint32_t UsageBit2>
class PresetBuffer : public Buffer
{
public:
    PresetBuffer() { bindPreset(); }
    explicit PresetBuffer(OxUtils::ByteArray initialData) : Buffer(std::move(initialData)) { bindPreset(); }

    OxBindings::Property<OxGpu::MemoryUsage> presetMemoryUsage;
    OxBindings::Property<OxGpu::Flags> presetUsage;

private:
    void bindPreset()
    {
        presetMemoryUsage.set(static_cast<OxGpu::MemoryUsage>(MemoryUsageValue));
        presetUsage.set(UsageBit1 | UsageBit2);
        memoryUsage = OxBindings::makeBinding(presetMemoryUsage);
        usage = OxBindings::makeBinding(presetUsage);
    }
};

// GPU-only buffers filled by a transfer: material uniforms, mesh indices and mesh vertices.
using UniformPresetBuffer = PresetBuffer<1, 2, 16>;
using IndexPresetBuffer = PresetBuffer<1, 2, 64>;
using VertexPresetBuffer = PresetBuffer<1, 2, 128>;

} // namespace Lumora
