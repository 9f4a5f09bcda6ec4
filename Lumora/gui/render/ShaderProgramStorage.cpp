/*
 * Builds the GPU objects of a shader program from its code and resource format, and keeps them in
 * one heap record per program, keyed by the program's address. add and update set the record's
 * program pointer before running the two static builders, which read everything through it. update
 * first takes apart a record that has modules, while remove takes the record out of the map, tells
 * the material storage and only then lets the objects go. Lookups use the address without reading
 * the program.
 */
#include "ShaderProgramStorage.h"

#include <Lumora/gui/ShaderProgram.h>
#include <Lumora/gui/render/Renderer.h>

#include <OxGpu/Device.h>
#include <OxUtils/Logger.h>

#include <spdlog/logger.h>

namespace Lumora {

ShaderProgramStorage::ShaderProgramStorage(Renderer* renderer)
    : m_logger(OxUtils::createLogger("shader program", spdlog::level::debug)), m_renderer(renderer)
{
}

ShaderProgramStorage::~ShaderProgramStorage() = default;

// Appends to the record's module list without emptying it, so a rebuild has to release the old
// modules first, as update does; otherwise both generations would stand side by side.
void ShaderProgramStorage::createShaderModules(ShaderProgramResources& resources, OxGpu::Device* device)
{
    const ShaderProgram& program = *resources.program;
    const std::pair<uint32_t, const std::vector<uint32_t>*> stages[] = {
        {0x1, &program.vertexShaderCode()},
        {0x2, &program.tessellationControlShaderCode()},
        {0x4, &program.tessellationEvaluationShaderCode()},
        {0x8, &program.geometryShaderCode()},
        {0x10, &program.fragmentShaderCode()},
        {0x20, &program.computeShaderCode()},
    };
    // Stages without code leave no entry: a program with only vertex and fragment code ends up
    // with two modules, tagged 0x1 and 0x10.
    for (const auto& [bit, code] : stages) {
        if (!code->empty())
            resources.shaderModules.push_back({bit, device->createShaderModule(*code)});
    }
    // A ray stage can have several shaders, so a bit may repeat: one ray generation and two miss
    // shaders give the tags 0x100, 0x800, 0x800.
    const std::pair<uint32_t, const std::vector<std::vector<uint32_t>>*> rayStages[] = {
        {0x100, &program.rayGenShaderCodes()},           {0x200, &program.rayAnyHitShaderCodes()},
        {0x400, &program.rayClosestHitShaderCodes()},    {0x800, &program.rayMissShaderCodes()},
        {0x1000, &program.rayIntersectionShaderCodes()},
    };
    for (const auto& [bit, codes] : rayStages) {
        for (const auto& code : *codes) {
            if (!code.empty())
                resources.shaderModules.push_back({bit, device->createShaderModule(code)});
        }
    }
}

void ShaderProgramStorage::releaseShaderModules(ShaderProgramResources& resources)
{
    resources.shaderModules.clear();
}

void ShaderProgramStorage::createBindGroupLayouts(ShaderProgramResources& resources, OxGpu::Device* device)
{
    const ResourceFormat& format = resources.program->resourceFormat();
    resources.pushConstantRanges = format.pushConstantRanges;
    releaseBindGroupLayouts(resources);

    const auto& sets = format.resourceSets;
    // The sets must be sorted by ascending, unique set number, because the last one gives the
    // count and the cursor advances only on a match. Sets 0 and 2 give a count of 3, with set 1
    // left without bindings. A number out of order would stall the cursor, and the sets behind it
    // would lose their bindings.
    const uint32_t setCount = sets.empty() ? 0 : sets.back().set + 1;
    auto cursor = sets.begin();
    for (uint32_t set = 0; set < setCount; ++set) {
        OxGpu::BindGroupLayoutOptions options;
        if (cursor != sets.end() && cursor->set == set) {
            for (const ResourceBinding& binding : cursor->bindings) {
                OxGpu::ResourceBindingLayout layout;
                layout.binding = binding.binding;
                layout.count = binding.count;
                layout.resourceType = OxGpu::ResourceBindingType(binding.type);
                layout.shaderStages = binding.stages;
                layout.flags = binding.flags;
                options.bindings.push_back(std::move(layout));
            }
            ++cursor;
        }
        // Created even when no set matched, which keeps the index in both vectors equal to the set
        // number.
        OxGpu::BindGroupLayout layout = device->createBindGroupLayout(options);
        resources.bindGroupLayoutHandles.push_back(layout.handle());
        resources.bindGroupLayouts.push_back(std::move(layout));
    }
}

void ShaderProgramStorage::releaseBindGroupLayouts(ShaderProgramResources& resources)
{
    resources.bindGroupLayoutHandles.clear();
    resources.bindGroupLayouts.clear();
}

void ShaderProgramStorage::add(ShaderProgram* program)
{
    auto& record = m_resources[program];
    if (!record)
        record = std::make_unique<ShaderProgramResources>();
    record->program = program;
    createShaderModules(*record, m_renderer->device());
    createBindGroupLayouts(*record, m_renderer->device());
}

void ShaderProgramStorage::update(ShaderProgram* program)
{
    ShaderProgramResources* record = resource(program);
    if (!record) {
        m_logger->warn("Unable to find renderer resource for ShaderProgram {}", program->objectName);
        return;
    }
    // A program without code has no modules, and createBindGroupLayouts drops its old layouts
    // itself; only a program that had modules is taken apart here first.
    if (!record->shaderModules.empty()) {
        releaseBindGroupLayouts(*record);
        releaseShaderModules(*record);
    }
    record->program = program;
    createShaderModules(*record, m_renderer->device());
    createBindGroupLayouts(*record, m_renderer->device());
}

void ShaderProgramStorage::remove(ShaderProgram* program)
{
    auto it = m_resources.find(program);
    if (it == m_resources.end()) {
        // A removed program may already be destroyed: only its address can be shown.
        m_logger->warn("Unable to find renderer resource for ShaderProgram {}",
                       static_cast<const void*>(program));
        return;
    }
    // Holding the record here keeps it alive past its map entry. During shaderProgramRemoved a
    // lookup of this program already yields null, yet the record passed still has its modules and
    // layouts.
    std::unique_ptr<ShaderProgramResources> record = std::move(it->second);
    m_resources.erase(it);
    m_renderer->materialStorage()->shaderProgramRemoved(record.get());
    if (!record->shaderModules.empty()) {
        releaseBindGroupLayouts(*record);
        releaseShaderModules(*record);
    }
}

void ShaderProgramStorage::clear()
{
    // A record without modules is skipped here; its layouts are destroyed along with it when the
    // map is cleared.
    for (auto& [program, record] : m_resources) {
        if (!record->shaderModules.empty()) {
            releaseBindGroupLayouts(*record);
            releaseShaderModules(*record);
        }
    }
    m_resources.clear();
}

ShaderProgramStorage::ShaderProgramResources*
ShaderProgramStorage::resource(const ShaderProgram* program) const
{
    auto it = m_resources.find(program);
    return it == m_resources.end() ? nullptr : it->second.get();
}

} // namespace Lumora
