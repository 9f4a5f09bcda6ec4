/*
 * Gives a material its uniform block, at set 3, binding 0, or a texture at set 4, each as a child
 * object of that material.
 */
#include <renderer/lumora/PresetMaterialParts.h>

#include <Lumora/gui/Material.h>
#include <Lumora/gui/PresetBuffer.h>
#include <Lumora/gui/Texture2D.h>

namespace tvk::lumora {

void attachUniformBlock(Lumora::Material& material, OxUtils::ByteArray block)
{
    auto* buffer = material.createChild<Lumora::UniformPresetBuffer>();
    // Read before the move below, which may leave `block` empty.
    buffer->size = block.size();
    buffer->data = std::move(block);
    material.setUBO(3, 0, buffer, 0);
}

void attachPresetTexture(Lumora::Material& material, uint32_t binding, const std::string& name)
{
    auto* texture = material.createChild<Lumora::Texture2D>();
    texture->minificationFilter = 1;
    texture->setPath("assets/" + name);
    material.setTexture(4, binding, texture);
}

} // namespace tvk::lumora
