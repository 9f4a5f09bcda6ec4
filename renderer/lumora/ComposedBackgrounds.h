#pragma once

#include <OxGpu/DrawCommands.h>
#include <OxGpu/Enums.h>
#include <OxGpu/Handle.h>

#include <glm/vec4.hpp>

#include <cstdint>
#include <optional>
#include <vector>

namespace tvk::lumora {

// Which images of a shown target still hold, around the eyes' viewports, the background that a
// video drawn straight into them cleared them to. A frame that finds its image so can load it and
// draw only inside the viewports: clearing the whole image costs a CPU device more than the
// picture does.
class ComposedBackgrounds
{
public:
    // What an image holds outside the viewports.
    struct Background
    {
        OxGpu::Handle<OxGpu::TextureView_t> view;
        glm::vec4 clearColor{0.0f};
        std::vector<OxGpu::Rect2D> viewports;
    };

    // The layout image `image` is in when it holds `background`, or nothing when it must be cleared.
    std::optional<OxGpu::TextureLayout> kept(uint32_t image, const Background& background) const;
    // Image `image` was cleared to `background` and left in `layout`.
    void keep(uint32_t image, Background background, OxGpu::TextureLayout layout);
    // Another drawing went into the images, or may have.
    void forget() { m_images.clear(); }

private:
    struct Kept
    {
        Background background;
        OxGpu::TextureLayout layout = OxGpu::TextureLayout::Undefined;
    };
    std::vector<std::optional<Kept>> m_images;
};

} // namespace tvk::lumora
