/*
 * Sets up a material from the glossy shader pair, a raw copy of its parameter block and three
 * textures in fixed slots.
 */
#include <renderer/lumora/GlossyMaterial.h>

#include <renderer/lumora/PresetMaterialParts.h>
#include <renderer/lumora/ShaderPair.h>

#include <Lumora/gui/SpirVShaderProgram.h>

#include <cstring>

namespace tvk::lumora {

OxUtils::ByteArray GlossyData::bytes() const
{
    // Six vec4 leave no gaps, so a plain memory copy gives the layout the shaders read.
    OxUtils::ByteArray result(sizeof(GlossyData));
    std::memcpy(result.data(), this, sizeof(GlossyData));
    return result;
}

GlossyMaterial::GlossyMaterial(const MaterialTextures& textures, const GlossyData& data)
{
    shaderProgram = createShaderPair(*this, "glossy");
    attachUniformBlock(*this, data.bytes());
    attachPresetTexture(*this, 0, textures.first);
    attachPresetTexture(*this, 1, textures.second);
    attachPresetTexture(*this, 2, textures.third);
}

} // namespace tvk::lumora
