/*
 * Packs camera, entity, light and material state into the byte vectors that shaders read as
 * uniform blocks. Matrices go in raw, in glm's column-major storage, so the order of the appends
 * is the block layout. lightPositions writes into the same light records that lightsUniformData
 * copies, so it has to run first for the block to hold current positions.
 */
#include "StandardUniformData.h"

#include <Lumora/gui/Entity.h>
#include <Lumora/gui/Light.h>
#include <Lumora/gui/Material.h>
#include <Lumora/gui/Transform.h>
#include <Lumora/gui/render/CameraData.h>
#include <Lumora/gui/render/LightStorage.h>
#include <Lumora/gui/render/RenderUtils.h>

#include <algorithm>
#include <cstring>

namespace Lumora::Render {

namespace {

void append(std::vector<uint8_t>& bytes, const glm::mat4& matrix)
{
    const auto* first = reinterpret_cast<const uint8_t*>(&matrix);
    bytes.insert(bytes.end(), first, first + sizeof(glm::mat4));
}

} // namespace

std::vector<uint8_t> cameraUniformData(const CameraData& camera)
{
    std::vector<uint8_t> bytes;
    bytes.reserve(7 * sizeof(glm::mat4));
    // The order of this list fixes the offsets: entry n starts at byte 64 * n, so the projection
    // matrix (n = 2) sits at 128 and the viewport matrix (n = 6) at 384.
    for (const glm::mat4* matrix : {&camera.viewMatrix, &camera.inverseViewMatrix, &camera.projectionMatrix,
                                    &camera.inverseProjectionMatrix, &camera.viewProjectionMatrix,
                                    &camera.inverseViewProjectionMatrix, &camera.viewportMatrix})
        append(bytes, *matrix);
    return bytes;
}

std::vector<uint8_t> entityUniformData(const Entity* entity)
{
    const Transform* transform = transformComponent(entity);
    std::vector<uint8_t> bytes;
    append(bytes, transform ? transform->worldMatrix.get() : glm::mat4(1.0f));
    return bytes;
}

void lightPositions(LightStorage& storage)
{
    for (const auto& [light, record] : storage.lights()) {
        const Transform* transform = transformComponent(light->entity.get());
        // Column 3 of a glm matrix holds the translation; the vec3 drops its w.
        record->worldPosition = transform ? glm::vec3(transform->worldMatrix.get()[3]) : glm::vec3(0.0f);
    }
}

std::vector<uint8_t> lightsUniformData(const LightStorage& storage)
{
    LightsUBO block;
    const auto& lights = storage.lights();
    // With ten lights the count becomes 8 and the last two are left out.
    block.count = uint32_t(std::min<size_t>(lights.size(), LightsUBO::maxLights));
    for (uint32_t i = 0; i < block.count; ++i)
        block.lights[i] = *lights[i].second;
    // The whole block is copied even for fewer lights, which keeps the count at its fixed offset.
    std::vector<uint8_t> bytes(sizeof(LightsUBO));
    std::memcpy(bytes.data(), &block, sizeof(LightsUBO));
    return bytes;
}

std::vector<uint8_t> materialUniformData(const Material* material, uint32_t set, uint32_t binding)
{
    const Material::UBODataCallback callback = material->uboDataCallback();
    return callback ? callback(set, binding) : std::vector<uint8_t>{};
}

} // namespace Lumora::Render
