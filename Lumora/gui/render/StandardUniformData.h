#pragma once

#include <cstdint>
#include <vector>

namespace Lumora {

class Entity;
class LightStorage;
class Material;
struct CameraData;

namespace Render {

// The bytes of the engine's standard uniform blocks; their layouts are what every shader
// written for the engine relies on.

// 448 bytes: the seven matrices of the camera block.
std::vector<uint8_t> cameraUniformData(const CameraData& camera);
// 64 bytes: the entity's world matrix, identity without a transform up its ancestry.
std::vector<uint8_t> entityUniformData(const Entity* entity);
// Writes each light record's world position from its entity's transform.
void lightPositions(LightStorage& storage);
// 656 bytes: the first eight lights in storage order, then their count at byte 640.
std::vector<uint8_t> lightsUniformData(const LightStorage& storage);
// What the material's data callback gives for (set, binding); empty without a callback.
std::vector<uint8_t> materialUniformData(const Material* material, uint32_t set, uint32_t binding);

} // namespace Render
} // namespace Lumora
