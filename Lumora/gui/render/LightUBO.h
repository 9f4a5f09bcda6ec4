#pragma once

#include <glm/vec3.hpp>
#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>

namespace Lumora {

// One light as the shaders read it (std140 and tightly packed alike).
struct LightUBO
{
    glm::vec4 color{0.0f};
    glm::vec3 direction{0.0f};
    float intensity{0.0f};
    int32_t type{0};
    float parameter1{0.0f};
    float parameter2{0.0f};
    float parameter3{0.0f};
    glm::vec3 worldDirection{0.0f};
    float coneAngle{0.0f};
    glm::vec3 worldPosition{0.0f};
    float padding{0.0f};
};

// The lights block: the first `count` entries are valid, the rest zero.
struct LightsUBO
{
    static constexpr uint32_t maxLights = 8;
    LightUBO lights[maxLights]{};
    uint32_t count{0};
    uint32_t padding[3]{};
};

static_assert(sizeof(LightUBO) == 80);
static_assert(offsetof(LightUBO, direction) == 16 && offsetof(LightUBO, intensity) == 28);
static_assert(offsetof(LightUBO, type) == 32 && offsetof(LightUBO, parameter3) == 44);
static_assert(offsetof(LightUBO, worldDirection) == 48 && offsetof(LightUBO, coneAngle) == 60);
static_assert(offsetof(LightUBO, worldPosition) == 64);
static_assert(sizeof(LightsUBO) == 656 && offsetof(LightsUBO, count) == 640);

} // namespace Lumora
