/*
 * Gives one entity a slot in a shared page of matrices and selects it by a dynamic offset.
 * Creating the bind groups works out that offset and marks it valid; upload then copies the
 * entity's bytes into the page's CPU data there, and bind passes the same offset with the frame's
 * group. The page lookup, page index and slot must therefore be set before creation.
 */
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

BindGroupHandler::Options entityOptions(EntityBindGroup* self)
{
    BindGroupHandler::Options options;
    options.kind = entityKind;
    options.set = entitySet;
    options.create = [self](LayoutHandle, Renderer* renderer, const Material* material) {
        if (!self->pageLookup)
            return Render::BindGroupCollection{};
        const ModelMatrixUBO& page = self->pageLookup(self->pageIndex);
        // With a stride of 256, slot 3 starts at byte 768. Bind and upload reuse the stored value,
        // so a changed slot takes effect when groups are next created.
        self->dynamicOffset = uint32_t(self->slot * page.stride);
        self->offsetValid = true;
        const auto pageBuffer = page.buffer.handle();
        return createBindGroupCollection(
            renderer, material, firstResourceSetFor(Render::StandardResourceType::Entity),
            [pageBuffer](const ResourceSet&, const ResourceBinding& binding, uint32_t) {
                return OxGpu::BindGroupEntry{
                    binding.binding,
                    OxGpu::DynamicUniformBufferBinding{pageBuffer, binding.block.offset, binding.block.size}};
            });
    };
    options.bind = [self](LayoutHandle layout, OxGpu::RenderPassCommandRecorder* recorder,
                          uint32_t frameIndex) {
        const auto& bindGroups = self->collections.at(layout).bindGroups;
        if (bindGroups.size() == 2)
            recorder->setBindGroup(entitySet, bindGroups[frameIndex].handle(), {}, {self->dynamicOffset});
    };
    options.upload = [self](OxGpu::CommandRecorder*, Renderer*, uint32_t) {
        if (!self->pageLookup || !self->offsetValid)
            return;
        ModelMatrixUBO& page = self->pageLookup(self->pageIndex);
        const std::vector<uint8_t> bytes = Render::entityUniformData(self->entity);
        // A slot that would run past the page's data is skipped: with 64 bytes per entity and 1024
        // bytes of data, offset 960 fits and 1024 does not.
        if (self->dynamicOffset + bytes.size() <= page.data.size())
            std::memcpy(page.data.data() + self->dynamicOffset, bytes.data(), bytes.size());
    };
    return options;
}

} // namespace

EntityBindGroup::EntityBindGroup() : BindGroupHandler(entityOptions(this)) {}

} // namespace Lumora::Forward::BuildingBlocks::BindGroups
