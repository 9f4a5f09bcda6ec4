#pragma once

#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>

#include <OxGpu/Buffer.h>

namespace Lumora::Forward::BuildingBlocks::BindGroups {

// All lights of the scene in one 656-byte uniform buffer, rebuilt and uploaded every frame.
class LightBindGroup : public Render::BuildingBlocks::BindGroups::BindGroupHandler
{
public:
    LightBindGroup();

    OxGpu::Buffer buffer;
};

} // namespace Lumora::Forward::BuildingBlocks::BindGroups
