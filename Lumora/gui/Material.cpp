/*
 * Merges changes of the program, the texture list, the uniform buffer list and the data callback
 * into one changed signal. The setters edit a copy of a list and hand it back to its property,
 * whose handler then does the announcing. The program is also watched for its own changes through
 * a connection that follows the property.
 */
#include "Material.h"

#include <Lumora/gui/ShaderProgram.h>
#include <OxUtils/Logger.h>

#include <algorithm>

namespace Lumora {

Material::Material()
{
    m_logger = OxUtils::createLogger("material", spdlog::level::warn);
    shaderProgram.valueChanged().connect([this](ShaderProgram* const& program) {
        // Released before the null check, so that a former program no longer triggers changed when
        // the new value is null.
        m_programConnection = OxBindings::ConnectionHandle{};
        if (program)
            m_programConnection = program->changed.connect([this](ShaderProgram*) { changed.emit(this); });
        changed.emit(this);
    });
    textures.valueChanged().connect([this](const auto&) { changed.emit(this); });
    ubos.valueChanged().connect([this](const auto&) { changed.emit(this); });
}

Material::~Material()
{
    aboutToBeDestroyed.emit(this);
    m_programConnection = OxBindings::ConnectionHandle{};
}

void Material::setTexture(uint32_t set, uint32_t binding, Texture* texture)
{
    auto list = textures.get();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const BindingAndTexture& entry) { return entry.set == set && entry.binding == binding; });
    if (it != list.end())
        it->texture = texture;
    else
        list.push_back({set, binding, texture});
    // Setting the whole list lets the property compare old and new, so placing the same texture
    // again stays silent.
    textures.set(std::move(list));
}

void Material::setUBO(uint32_t set, uint32_t binding, Buffer* buffer, uint32_t offset)
{
    auto list = ubos.get();
    auto it = std::find_if(list.begin(), list.end(),
                           [&](const BindingAndUBO& entry) { return entry.set == set && entry.binding == binding; });
    if (it != list.end()) {
        it->offset = offset;
        it->buffer = buffer;
    } else {
        list.push_back({set, binding, offset, buffer});
    }
    ubos.set(std::move(list));
}

void Material::setUBODataCallback(UBODataCallback callback)
{
    // A std::function cannot be compared with another, so this announces even when the same
    // callback is passed again.
    m_uboDataCallback = std::move(callback);
    changed.emit(this);
}

const std::vector<std::vector<uint64_t>>& Material::auxiliaryLists() const
{
    // Static, because the caller receives a reference that must outlive the call.
    static const std::vector<std::vector<uint64_t>> none;
    return none;
}

} // namespace Lumora
