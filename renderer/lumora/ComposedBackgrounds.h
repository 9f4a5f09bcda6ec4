#pragma once

#include <renderer/lumora/PicturePlacement.h>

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

    // How an image holding its background was left: its layout, and where the picture was drawn
    // (nothing when none was), which decides its black bars.
    struct Kept
    {
        OxGpu::TextureLayout layout = OxGpu::TextureLayout::Undefined;
        std::optional<PicturePlacement> picture;
    };

    // How image `image` was left when it holds `background`, or nothing when it must be cleared.
    const Kept* kept(uint32_t image, const Background& background) const;
    // Image `image` holds `background`, left as `kept` says.
    void keep(uint32_t image, Background background, Kept kept);
    // Another drawing went into the images, or may have.
    void forget() { m_images.clear(); }

private:
    std::vector<std::optional<std::pair<Background, Kept>>> m_images;
};

} // namespace tvk::lumora
