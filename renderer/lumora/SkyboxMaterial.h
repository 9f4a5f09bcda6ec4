#pragma once

#include <renderer/lumora/GlossyMaterial.h>

namespace tvk::lumora {

// The environment behind a model, drawn by the "skybox" pair: the glossy block at set 3,
// binding 0 and only the second texture, at set 4, binding 0.
class SkyboxMaterial : public Lumora::Material
{
public:
    SkyboxMaterial(const MaterialTextures& textures, const GlossyData& data);
};

} // namespace tvk::lumora
