#include "LightBindGroup.h"

#include <Lumora/gui/render/LightUBO.h>
#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StandardUniformData.h>

#include <OxGpuUtils/ResourceDeleter.h>

namespace Lumora::Forward::BuildingBlocks::BindGroups {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint32_t lightKind = 1;
constexpr uint32_t lightSet = 2;

BindGroupHandler::Options lightOptions(LightBindGroup* self)
{
    BindGroupHandler::Options options;
    options.kind = lightKind;
    options.set = lightSet;
    options.create = [self](LayoutHandle, Renderer* renderer, const Material* material) {
        return createBindGroupCollection(
            renderer, material, firstResourceSetFor(Render::StandardResourceType::Lights),
            [self](const ResourceSet&, const ResourceBinding& binding, uint32_t) {
                return OxGpu::BindGroupEntry{
                    binding.binding, OxGpu::UniformBufferBinding{self->buffer.handle(), binding.block.offset,
                                                                 binding.block.size}};
            });
    };
    options.updateResources = [self](Renderer* renderer) {
        OxGpu::BufferOptions buffer;
        buffer.size = sizeof(LightsUBO);
        buffer.usage = 0x10 | 0x2; // uniform buffer, transfer destination
        buffer.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        self->buffer = renderer->device()->createBuffer(buffer);
    };
    options.upload = [self](OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t) {
        const auto bytes = Render::lightsUniformData(*renderer->lightStorage());
        Render::recordBufferUpload(*recorder, *renderer->stagingContext(), self->buffer.handle(),
                                   bytes.data(), bytes.size());
    };
    options.release = [self](OxGpuUtils::ResourceDeleter* deleter) {
        if (self->buffer.isValid())
            deleter->resourcesForCurrentFrame().buffers.push_back(std::move(self->buffer));
    };
    return options;
}

} // namespace

LightBindGroup::LightBindGroup() : BindGroupHandler(lightOptions(this)) {}

} // namespace Lumora::Forward::BuildingBlocks::BindGroups
