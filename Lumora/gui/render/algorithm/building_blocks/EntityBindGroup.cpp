#include "EntityBindGroup.h"

#include <Lumora/gui/render/ModelMatrixUBO.h>
#include <Lumora/gui/render/StandardUniformData.h>

#include <OxGpu/RenderPassCommandRecorder.h>

#include <cstring>

namespace Lumora::Forward::BuildingBlocks::BindGroups {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint32_t entityKind = 3;
constexpr uint32_t entitySet = 0;

std::optional<MatchedResourceSet> firstEntitySet(const ResourceFormat& format)
{
    auto matches = findResourceSetsForBindingsTarget(format, { Render::StandardResourceType::Entity });
    return matches.empty() ? std::nullopt : std::optional(std::move(matches.front()));
}

} // namespace

EntityBindGroup::EntityBindGroup()
    : BindGroupHandler(Options{
              .kind = entityKind,
              .set = entitySet,
              .create =
                      [this](LayoutHandle, Renderer* renderer, const Material* material) {
                          if (!pageLookup)
                              return Render::BindGroupCollection{};
                          const ModelMatrixUBO& page = pageLookup(pageIndex);
                          dynamicOffset = uint32_t(slot * page.stride);
                          offsetValid = true;
                          const auto pageBuffer = page.buffer.handle();
                          return createBindGroupCollection(
                                  renderer, material, firstEntitySet,
                                  [pageBuffer](const ResourceSet&, const ResourceBinding& binding, uint32_t) {
                                      return OxGpu::BindGroupEntry{
                                          binding.binding, OxGpu::DynamicUniformBufferBinding{
                                                                   pageBuffer, binding.block.offset, binding.block.size } };
                                  });
                      },
              .bind =
                      [this](LayoutHandle layout, OxGpu::RenderPassCommandRecorder* recorder, uint32_t frameIndex) {
                          const auto& bindGroups = collections.at(layout).bindGroups;
                          if (bindGroups.size() == 2)
                              recorder->setBindGroup(entitySet, bindGroups[frameIndex].handle(), {}, { dynamicOffset });
                      },
              .upload =
                      [this](OxGpu::CommandRecorder*, Renderer*, uint32_t) {
                          if (!pageLookup || !offsetValid)
                              return;
                          ModelMatrixUBO& page = pageLookup(pageIndex);
                          const std::vector<uint8_t> bytes = Render::entityUniformData(entity);
                          if (dynamicOffset + bytes.size() <= page.data.size())
                              std::memcpy(page.data.data() + dynamicOffset, bytes.data(), bytes.size());
                      },
      })
{
}

} // namespace Lumora::Forward::BuildingBlocks::BindGroups
