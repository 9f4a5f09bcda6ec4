#pragma once

#include <Lumora/gui/ResourceFormat.h>
#include <Lumora/gui/render/ShaderProgramStorage.h>

#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayout.h>

#include <cstdint>
#include <vector>

namespace OxGpu {
class Device;
}

namespace Lumora::Render {

// Pipeline layouts shared by the programs whose reflected resource format is equal, counted by
// holder. A plain list: it holds one entry per distinct format.
class PipelineLayoutCache
{
public:
    struct Entry
    {
        ResourceFormat format;
        OxGpu::PipelineLayout layout;
        uint32_t count{0};
    };

    OxGpu::Handle<OxGpu::PipelineLayout_t>
    acquire(OxGpu::Device* device, const ShaderProgramStorage::ShaderProgramResources* record);
    // The last release destroys the layout at once; an unknown handle is ignored.
    void release(OxGpu::Device* device, OxGpu::Handle<OxGpu::PipelineLayout_t> layout);
    void clear() { m_entries.clear(); }

    const std::vector<Entry>& entries() const { return m_entries; }

private:
    std::vector<Entry> m_entries;
};

} // namespace Lumora::Render
