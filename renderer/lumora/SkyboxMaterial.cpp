/*
 * Assembles the skybox material in its constructor from a shader pair and the shared preset
 * helpers, taking just the second of the given textures.
 */
#include <renderer/lumora/SkyboxMaterial.h>

#include <renderer/lumora/PresetMaterialParts.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/SpirVShaderProgram.h>

namespace tvk::lumora {

SkyboxMaterial::SkyboxMaterial(const MaterialTextures& textures, const GlossyData& data)
{
    shaderProgram = createShaderPair(*this, "skybox");
    attachUniformBlock(*this, data.bytes());
    attachPresetTexture(*this, 0, textures.second);
}

} // namespace tvk::lumora
