#pragma once

#include <Lumora/gui/Material.h>

#include <OxUtils/ByteArray.h>

#include <glm/vec4.hpp>

#include <string>

namespace tvk::lumora {

// The 96-byte uniform block of the glossy and skybox shader pairs at set 3, binding 0; the
// shaders give the six groups their meaning.
struct GlossyData
{
    glm::vec4 params0{0.0f};
    glm::vec4 params1{0.0f};
    glm::vec4 params2{0.0f};
    glm::vec4 params3{0.0f};
    glm::vec4 params4{0.0f};
    glm::vec4 params5{0.0f};

    OxUtils::ByteArray bytes() const;
};

static_assert(sizeof(GlossyData) == 96, "GlossyData is the shaders' 96-byte block");

// Texture file names relative to "assets/" under the working directory.
struct MaterialTextures
{
    std::string first;
    std::string second;
    std::string third;
};

// A preset material drawn by the "glossy" pair: the block at set 3, binding 0 and the three
// textures at set 4, bindings 0 to 2, bound whether they loaded or not.
class GlossyMaterial : public Lumora::Material
{
public:
    GlossyMaterial(const MaterialTextures& textures, const GlossyData& data);
};

} // namespace tvk::lumora
