#pragma once

#include <OxGpu/BindGroupLayout.h>
#include <OxGpu/Handle.h>
#include <OxGpu/PipelineLayoutOptions.h>
#include <OxGpu/ShaderModule.h>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

namespace spdlog {
class logger;
}
namespace OxGpu {
class Device;
}

namespace Lumora {

class Renderer;
class ShaderProgram;

// The GPU side of every shader program: one module per stage and one bind-group layout per set
// number. Nothing here can be in use by a frame in flight (pipelines hold their own copies), so
// modules and layouts are destroyed at once rather than through the deleter.
class ShaderProgramStorage
{
public:
    struct StageModule
    {
        uint32_t stage{0}; // shader stage bit
        OxGpu::ShaderModule module;
    };

    struct ShaderProgramResources
    {
        ShaderProgram* program{nullptr};
        std::vector<OxGpu::PushConstantRange> pushConstantRanges;
        // Index = set number; gaps in the program's set numbers get layouts without bindings.
        std::vector<OxGpu::BindGroupLayout> bindGroupLayouts;
        std::vector<OxGpu::Handle<OxGpu::BindGroupLayout_t>> bindGroupLayoutHandles;
        std::vector<StageModule> shaderModules;
    };

    explicit ShaderProgramStorage(Renderer* renderer);
    ~ShaderProgramStorage();
    ShaderProgramStorage(const ShaderProgramStorage&) = delete;
    ShaderProgramStorage& operator=(const ShaderProgramStorage&) = delete;

    static void createShaderModules(ShaderProgramResources& resources, OxGpu::Device* device);
    static void releaseShaderModules(ShaderProgramResources& resources);
    static void createBindGroupLayouts(ShaderProgramResources& resources, OxGpu::Device* device);
    static void releaseBindGroupLayouts(ShaderProgramResources& resources);

    void add(ShaderProgram* program);
    // Rebuilds modules and layouts inside the same record, so pointers to it stay valid.
    void update(ShaderProgram* program);
    void remove(ShaderProgram* program);
    void clear();
    ShaderProgramResources* resource(const ShaderProgram* program) const;

private:
    std::shared_ptr<spdlog::logger> m_logger;
    Renderer* m_renderer;
    std::unordered_map<const ShaderProgram*, std::unique_ptr<ShaderProgramResources>> m_resources;
};

} // namespace Lumora
