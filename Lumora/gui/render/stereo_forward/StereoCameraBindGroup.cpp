#include "StereoCameraBindGroup.h"

#include <Lumora/gui/render/RenderUtils.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StandardUniformData.h>

#include <OxGpuUtils/ResourceDeleter.h>

namespace Lumora {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint32_t cameraKind = 1;
constexpr uint32_t cameraSet = 1;

BindGroupHandler::Options cameraOptions(StereoForwardAlgorithm::StereoCameraBindGroup* self)
{
    BindGroupHandler::Options options;
    options.kind = cameraKind;
    options.set = cameraSet;
    options.create = [self](LayoutHandle, Renderer* renderer, const Material* material) {
        return createBindGroupCollection(
            renderer, material, firstResourceSetFor(Render::StandardResourceType::Camera),
            [self](const ResourceSet&, const ResourceBinding& binding, uint32_t) {
                return OxGpu::BindGroupEntry{
                    binding.binding, OxGpu::UniformBufferBinding{self->buffer.handle(), binding.block.offset,
                                                                 binding.block.size}};
            });
    };
    options.updateResources = [self](Renderer* renderer) {
        OxGpu::BufferOptions buffer;
        buffer.size = StereoForwardAlgorithm::StereoCameraBindGroup::bufferSize;
        buffer.usage = 0x10 | 0x2; // uniform buffer, transfer destination
        buffer.memoryUsage = OxGpu::MemoryUsage::GpuOnly;
        self->buffer = renderer->device()->createBuffer(buffer);
    };
    options.upload = [self](OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t) {
        const std::vector<uint8_t> bytes = self->uniformData();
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

StereoForwardAlgorithm::StereoCameraBindGroup::StereoCameraBindGroup() : BindGroupHandler(cameraOptions(this))
{
}

std::vector<uint8_t> StereoForwardAlgorithm::StereoCameraBindGroup::uniformData() const
{
    std::vector<uint8_t> bytes = Render::cameraUniformData(mono ? centre : left);
    const std::vector<uint8_t> second = Render::cameraUniformData(mono ? centre : right);
    bytes.insert(bytes.end(), second.begin(), second.end());
    return bytes;
}

} // namespace Lumora
