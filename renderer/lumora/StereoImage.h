#pragma once

#include <renderer/lumora/PicturePlacement.h>

#include <Lumora/gui/Entity.h>
#include <bindings/Property.h>

#include <glm/vec2.hpp>

#include <cstdint>
#include <filesystem>

namespace Lumora {
class Material;
class MeshRenderer;
class Texture2D;
} // namespace Lumora

namespace tvk::lumora {

class LumoraWindow;

// A stereo photograph drawn as one quad into both eyes. Its shaders place the quad and pick each
// eye's half of the picture from a placement block that is computed whenever the engine uploads
// the material's uniform data, so window resizes need no connection of their own.
class StereoImage : public Lumora::Entity
{
public:
    // `window` outlives the entity.
    StereoImage(const uint32_t& layerMask, LumoraWindow* window);
    ~StereoImage() override;

    // Setting it loads the picture at once.
    OxBindings::Property<std::filesystem::path> path{};
    OxBindings::Property<bool> flipped{false};
    OxBindings::Property<bool> sideBySide{false};
    OxBindings::Property<bool> topBottom{false};
    OxBindings::Property<bool> stretch{false};
    // 0 until the options set it; the shaders take a zoom of 0 or less as 1.
    OxBindings::Property<float> zoom{0.0f};
    OxBindings::Property<glm::vec2> translation{glm::vec2(0.0f)};
    // width / height of the last picture that loaded.
    OxBindings::Property<float> aspectRatio{1.0f};

    // The block the shaders read, for the current properties, picture and window size. Without a
    // loaded picture its fitScale is (0, 0): nothing is drawn.
    PicturePlacement placement() const;

    Lumora::Texture2D* texture() const { return m_texture; }
    Lumora::Material* material() const { return m_material; }
    Lumora::MeshRenderer* meshRenderer() const { return m_meshRenderer; }

private:
    void loadTexture(const std::filesystem::path& file);

    Lumora::Texture2D* m_texture = nullptr;
    LumoraWindow* m_window = nullptr;
    Lumora::Material* m_material = nullptr;
    Lumora::MeshRenderer* m_meshRenderer = nullptr;
};

} // namespace tvk::lumora
