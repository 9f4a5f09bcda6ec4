#pragma once

#include <OxUtils/ByteArray.h>

#include <cstdint>
#include <string>

namespace Lumora {
class Material;
}

namespace tvk::lumora {

// The pieces the preset materials are made of, each an object child of the material.
void attachUniformBlock(Lumora::Material& material, OxUtils::ByteArray block);
// Loads "assets/<name>" with nearest minification and binds it at set 4 whatever its status.
void attachPresetTexture(Lumora::Material& material, uint32_t binding, const std::string& name);

} // namespace tvk::lumora
