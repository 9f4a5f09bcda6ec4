// A render algorithm asks for every drawable's pipeline every frame. Side by side: the cached
// lookup (computing the 64-bit key from vertex format, program, render states and view count,
// then one probe that hits) against building the pipeline, which the cache saves.
#include <Lumora/gui/RenderStateSet.h>
#include <Lumora/gui/SpirVSourceShaderProgram.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/algorithm/RenderAlgorithm.h>

#include <OxGpu/Adapter.h>
#include <OxGpu/Instance.h>
#include <OxGpu/vulkan/VulkanResourceManager.h>

#include <benchmark/benchmark.h>
#include <vulkan/vulkan.h>

#include <memory>
#include <stdexcept>

namespace {

using namespace Lumora;

// An algorithm that is never driven: only its pipeline cache is used.
class CacheOnlyAlgorithm : public RenderAlgorithm
{
public:
    RenderTarget* renderTarget(uint32_t) override { return nullptr; }
    bool readyToRender(uint32_t) override { return false; }
    void updateFrame(uint32_t) override {}
    OxGpu::Handle<OxGpu::GpuSemaphore_t>
    submitCommandBuffers(uint32_t, const std::vector<OxGpu::Handle<OxGpu::GpuSemaphore_t>>&,
                         OxGpu::Handle<OxGpu::Fence_t>) override
    {
        return {};
    }
    void postSubmit(uint32_t) override {}
};

// A device on the default adapter with a renderer, an installed algorithm and the engine's null
// shader registered, as a frame would find them.
class PipelineSetup
{
public:
    PipelineSetup()
    {
        VkApplicationInfo application{VK_STRUCTURE_TYPE_APPLICATION_INFO};
        application.apiVersion = VK_API_VERSION_1_2;
        VkInstanceCreateInfo info{VK_STRUCTURE_TYPE_INSTANCE_CREATE_INFO};
        info.pApplicationInfo = &application;
        VkInstance vkInstance = VK_NULL_HANDLE;
        if (vkCreateInstance(&info, nullptr, &vkInstance) != VK_SUCCESS)
            throw std::runtime_error("no Vulkan instance");
        m_manager = std::make_unique<OxGpu::VulkanResourceManager>();
        m_instance = m_manager->adoptInstance(vkInstance);
        OxGpu::Adapter* adapter = m_instance.selectAdapter(OxGpu::AdapterDeviceType::Default);
        if (!adapter)
            throw std::runtime_error("no Vulkan adapter");
        OxGpu::DeviceOptions options;
        options.requestedFeatures = adapter->features();
        renderer = std::make_unique<Renderer>(nullptr, adapter->createDevice(options));
        auto made = std::make_unique<CacheOnlyAlgorithm>();
        algorithm = made.get();
        renderer->setRenderAlgorithm(std::move(made));

        program.vertexSource = Render::embeddedShaderCode("shaders/null.vert.spv");
        program.fragmentSource = Render::embeddedShaderCode("shaders/null.frag.spv");
        renderer->addShaderProgram(&program);
        states.colorBlendState().attachments =
            std::vector<OxGpu::RenderTargetOptions>{{OxGpu::Format::R8G8B8A8_UNORM}};
    }

    ~PipelineSetup()
    {
        algorithm->cleanupPipelines();
        renderer.reset();
        m_instance = {};
        m_manager.reset();
    }

    std::unique_ptr<Renderer> renderer;
    CacheOnlyAlgorithm* algorithm = nullptr;
    SpirVSourceShaderProgram program;
    RenderStateSet states;
    OxGpu::VertexOptions vertexFormat{{{0, 32, OxGpu::VertexRate::Vertex}},
                                      {{0, 0, OxGpu::Format::R32G32B32_SFLOAT, 0},
                                       {1, 0, OxGpu::Format::R32G32B32_SFLOAT, 12},
                                       {2, 0, OxGpu::Format::R32G32_SFLOAT, 24}}};

private:
    std::unique_ptr<OxGpu::VulkanResourceManager> m_manager;
    OxGpu::Instance m_instance;
};

void BM_PipelineCacheHit(benchmark::State& state)
{
    PipelineSetup setup;
    setup.algorithm->graphicsPipeline(setup.vertexFormat, &setup.program, &setup.states, 2);
    for (auto _ : state)
        benchmark::DoNotOptimize(
            setup.algorithm->graphicsPipeline(setup.vertexFormat, &setup.program, &setup.states, 2));
}
BENCHMARK(BM_PipelineCacheHit);

void BM_PipelineCreation(benchmark::State& state)
{
    PipelineSetup setup;
    for (auto _ : state) {
        Render::GraphicsPipeline built =
            setup.algorithm->createGraphicsPipeline(setup.vertexFormat, &setup.program, &setup.states, 2);
        benchmark::DoNotOptimize(built.pipeline.handle());
        state.PauseTiming();
        built.pipeline = {}; // destruction is not part of the creation
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PipelineCreation)->Unit(benchmark::kMicrosecond);

} // namespace
