#pragma once

#include <Lumora/gui/render/algorithm/building_blocks/BindGroupHandler.h>

#include <cstdint>
#include <functional>

namespace Lumora {

class Entity;
struct ModelMatrixUBO;

namespace Forward::BuildingBlocks::BindGroups {

// The world matrix of one drawn entity: a slot in a shared page of matrices, bound as a dynamic
// uniform buffer at the slot's offset.
class EntityBindGroup : public Render::BuildingBlocks::BindGroups::BindGroupHandler
{
public:
    EntityBindGroup();

    std::function<ModelMatrixUBO&(uint32_t pageIndex)> pageLookup;
    uint32_t pageIndex{0};
    uint64_t slot{0};
    Entity* entity{nullptr};
    uint32_t dynamicOffset{0};
    bool offsetValid{false};
};

} // namespace Forward::BuildingBlocks::BindGroups
} // namespace Lumora
