/*
 * Sets up the handler that fills one uniform buffer from the renderer's light storage and binds it
 * as set 2.
 */
#include "LightBindGroup.h"

#include <Lumora/gui/render/LightUBO.h>
#include <Lumora/gui/render/Renderer.h>
#include <Lumora/gui/render/StandardUniformData.h>

namespace Lumora::Forward::BuildingBlocks::BindGroups {

using namespace Render::BuildingBlocks::BindGroups;

namespace {

constexpr uint32_t lightKind = 1;
constexpr uint32_t lightSet = 2;

BindGroupHandler::Options lightOptions(LightBindGroup* self)
{
    // Runs before the buffer member is constructed, since the base is built first, so just its
    // address is passed on.
    return uniformBufferOptions(
        lightKind, lightSet, Render::StandardResourceType::Lights, &self->buffer, sizeof(LightsUBO),
        [](Renderer* renderer) { return Render::lightsUniformData(*renderer->lightStorage()); });
}

} // namespace

LightBindGroup::LightBindGroup() : BindGroupHandler(lightOptions(this)) {}

} // namespace Lumora::Forward::BuildingBlocks::BindGroups
