/*
 * Remembers for each image the background it was left with, and returns the record only if view,
 * clear colour and viewports, in their order, all match exactly.
 */
#include "ComposedBackgrounds.h"

#include <algorithm>

namespace tvk::lumora {

namespace {

bool sameRect(const OxGpu::Rect2D& a, const OxGpu::Rect2D& b)
{
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

} // namespace

// The pointer leads into m_images, so it must not be used after the next keep() or forget().
const ComposedBackgrounds::Kept* ComposedBackgrounds::kept(uint32_t image, const Background& background) const
{
    if (image >= m_images.size() || !m_images[image])
        return nullptr;
    const Background& held = m_images[image]->first;
    // The view's generation tells an image of a swap chain made anew from the one before.
    const bool same = held.view == background.view && held.clearColor == background.clearColor &&
                      std::equal(held.viewports.begin(), held.viewports.end(), background.viewports.begin(),
                                 background.viewports.end(), sameRect);
    return same ? &m_images[image]->second : nullptr;
}

void ComposedBackgrounds::keep(uint32_t image, Background background, Kept kept)
{
    if (image >= m_images.size())
        m_images.resize(image + 1);
    m_images[image].emplace(std::move(background), std::move(kept));
}

} // namespace tvk::lumora
