#pragma once

#include <Lumora/gui/Material.h>

#include <OxUtils/ByteArray.h>
#include <bindings/Property.h>
#include <bindings/ScopedConnection.h>

#include <glm/vec4.hpp>

#include <cstddef>
#include <cstdint>

namespace Lumora {
class Buffer;
}

namespace tvk::lumora {

// The uniform block of the Phong shader pairs ("multiview.phong", "multiview.phong.texture") at
// set 3, binding 0: 64 bytes, laid out as std140 sees them.
struct PhongData
{
    glm::vec4 ambient{0.0f};
    glm::vec4 diffuse{0.0f};
    glm::vec4 specular{0.0f};
    float shininess = 0.0f;
    uint32_t hasTexture = 0;
    float evGain = 0.0f;
    float contrast = 0.0f;

    OxUtils::ByteArray bytes() const;
};

static_assert(sizeof(PhongData) == 64, "PhongData is the shaders' 64-byte block");
static_assert(offsetof(PhongData, hasTexture) == 52 && offsetof(PhongData, evGain) == 56 &&
                  offsetof(PhongData, contrast) == 60,
              "PhongData must keep the shaders' offsets");

// A material whose uniform block follows the renderer's ev_gain and contrast. It sets no shader
// program: whoever makes it picks the textured or untextured pair. Both properties must outlive
// the material.
class PhongMaterial : public Lumora::Material
{
public:
    PhongMaterial(const OxBindings::Property<float>* evGain, const OxBindings::Property<float>* contrast,
                  const PhongData& data);

    // The block's buffer, an object child of the material.
    Lumora::Buffer* uniformBuffer() const { return m_uniformBuffer; }

private:
    void writeFloat(std::size_t offset, float value);

    Lumora::Buffer* m_uniformBuffer = nullptr;
    // Members go before the base: both are disconnected before Material's destructor runs.
    OxBindings::ScopedConnection m_evGainConnection;
    OxBindings::ScopedConnection m_contrastConnection;
};

} // namespace tvk::lumora
