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

std::optional<MatchedResourceSet> firstLightsSet(const ResourceFormat& format)
{
    auto matches = findResourceSetsForBindingsTarget(format, { Render::StandardResourceType::Lights });
    return matches.empty() ? std::nullopt : std::optional(std::move(matches.front()));
}

} // namespace

LightBindGroup::LightBindGroup()
    : BindGroupHandler(Options{
              .kind = lightKind,
              .set = lightSet,
              .create =
                      [this](LayoutHandle, Renderer* renderer, const Material* material) {
                          return createBindGroupCollection(
                                  renderer, material, firstLightsSet,
                                  [this](const ResourceSet&, const ResourceBinding& binding, uint32_t) {
                                      return OxGpu::BindGroupEntry{
                                          binding.binding, OxGpu::UniformBufferBinding{
                                                                   buffer.handle(), binding.block.offset, binding.block.size } };
                                  });
                      },
              .updateResources =
                      [this](Renderer* renderer) {
                          buffer = renderer->device()->createBuffer({ .size = sizeof(LightsUBO),
                                                                      .usage = 0x10 | 0x2,
                                                                      .memoryUsage = OxGpu::MemoryUsage::GpuOnly });
                      },
              .upload =
                      [this](OxGpu::CommandRecorder* recorder, Renderer* renderer, uint32_t) {
                          const auto bytes = Render::lightsUniformData(*renderer->lightStorage());
                          Render::recordBufferUpload(*recorder, *renderer->stagingContext(), buffer.handle(),
                                                     bytes.data(), bytes.size());
                      },
              .release =
                      [this](OxGpuUtils::ResourceDeleter* deleter) {
                          if (buffer.isValid())
                              deleter->resourcesForCurrentFrame().buffers.push_back(std::move(buffer));
                      },
      })
{
}

} // namespace Lumora::Forward::BuildingBlocks::BindGroups
