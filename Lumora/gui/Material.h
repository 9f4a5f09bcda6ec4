#pragma once

#include <OxFoundation/Object.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>
#include <bindings/Signal.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace spdlog {
class logger;
}

namespace Lumora {

class Buffer;
class ShaderProgram;
class Texture;

// What a draw binds besides its mesh: a shader program and the textures and uniform buffers
// placed at (set, binding) in its material sets. Creates nothing on the GPU; the render core
// builds the bind groups from it whenever `changed` fires.
class Material : public OxFoundation::Object
{
public:
    struct BindingAndTexture
    {
        uint32_t set = 0;
        uint32_t binding = 0;
        Texture* texture = nullptr;
        bool operator==(const BindingAndTexture&) const = default;
    };

    struct BindingAndUBO
    {
        uint32_t set = 0;
        uint32_t binding = 0;
        uint32_t offset = 0;
        Buffer* buffer = nullptr;
        bool operator==(const BindingAndUBO&) const = default;
    };

    using UBODataCallback = std::function<std::vector<std::uint8_t>(uint32_t set, uint32_t binding)>;

    Material();
    ~Material() override;

    // Not owned: in practice the program, textures and buffers are children of the material.
    OxBindings::Property<ShaderProgram*> shaderProgram{nullptr};
    OxBindings::Property<std::vector<BindingAndTexture>> textures;
    OxBindings::Property<std::vector<BindingAndUBO>> ubos;

    OxBindings::Signal<Material*> changed;
    // Never emitted here: subclasses and users emit it to have the material type refreshed.
    OxBindings::Signal<Material*> refreshRequested;
    OxBindings::Signal<Material*> aboutToBeDestroyed;

    // Place or replace the entry at (set, binding); an unchanged entry announces nothing.
    void setTexture(uint32_t set, uint32_t binding, Texture* texture);
    void setUBO(uint32_t set, uint32_t binding, Buffer* buffer, uint32_t offset);

    // Produces the current bytes of the uniform block at (set, binding); always announces.
    void setUBODataCallback(UBODataCallback callback);
    UBODataCallback uboDataCallback() const { return m_uboDataCallback; }

    virtual const std::vector<std::vector<uint64_t>>& auxiliaryLists() const;

private:
    std::shared_ptr<spdlog::logger> m_logger;
    UBODataCallback m_uboDataCallback;
    OxBindings::ScopedConnection m_programConnection;
};

} // namespace Lumora
