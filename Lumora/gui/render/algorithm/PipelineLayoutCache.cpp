/*
 * Hands out one shared pipeline layout per resource format and counts its holders, so each acquire
 * needs a matching release.
 */
#include <Lumora/gui/render/algorithm/PipelineLayoutCache.h>

#include <Lumora/gui/ShaderProgram.h>

#include <OxGpu/Device.h>

#include <algorithm>

namespace Lumora::Render {

OxGpu::Handle<OxGpu::PipelineLayout_t>
PipelineLayoutCache::acquire(OxGpu::Device* device,
                             const ShaderProgramStorage::ShaderProgramResources* record)
{
    const ResourceFormat& format = record->program->resourceFormat();
    // Compares the formats themselves, so a hash collision cannot make two programs share a
    // layout.
    for (Entry& entry : m_entries) {
        if (entry.format == format) {
            ++entry.count;
            return entry.layout.handle();
        }
    }
    OxGpu::PipelineLayoutOptions options;
    options.bindGroupLayouts = record->bindGroupLayoutHandles;
    options.pushConstantRanges = record->pushConstantRanges;
    Entry& entry = m_entries.emplace_back();
    entry.format = format;
    entry.layout = device->createPipelineLayout(options);
    entry.count = 1;
    // Callers get the handle, not the entry's address, because a later emplace_back can move the
    // entries.
    return entry.layout.handle();
}

void PipelineLayoutCache::release(OxGpu::Device*, OxGpu::Handle<OxGpu::PipelineLayout_t> layout)
{
    const auto it = std::find_if(m_entries.begin(), m_entries.end(),
                                 [layout](const Entry& entry) { return entry.layout.handle() == layout; });
    if (it == m_entries.end())
        return;
    // With two holders the first release leaves 1; the second reaches 0 and erases the entry.
    if (--it->count == 0)
        m_entries.erase(it);
}

} // namespace Lumora::Render
