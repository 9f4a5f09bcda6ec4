#include <renderer/lumora/EyeExtentWatcher.h>

#include <algorithm>

namespace tvk::lumora {

namespace {

// A window without pixels stays without: its frames are skipped until it has a size.
uint32_t halve(uint32_t pixels)
{
    return pixels == 0 ? 0 : std::max(pixels / 2, 1u);
}

} // namespace

uint32_t EyeExtentWatcher::width() const
{
    const uint32_t window = LumoraWindowExtentWatcher::width();
    return m_halved ? halve(window) : window;
}

uint32_t EyeExtentWatcher::height() const
{
    const uint32_t window = LumoraWindowExtentWatcher::height();
    return m_halved ? halve(window) : window;
}

} // namespace tvk::lumora
