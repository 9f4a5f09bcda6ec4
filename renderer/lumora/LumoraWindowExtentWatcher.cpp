/*
 * Both size queries ask the window afresh on every call and cache nothing, so a resize shows up at
 * the next query.
 */
#include <renderer/lumora/LumoraWindowExtentWatcher.h>

#include <renderer/lumora/LumoraWindow.h>

namespace tvk::lumora {

LumoraWindowExtentWatcher::LumoraWindowExtentWatcher(LumoraWindow* window) : m_window(window) {}

uint32_t LumoraWindowExtentWatcher::width() const
{
    return m_window->width();
}

uint32_t LumoraWindowExtentWatcher::height() const
{
    return m_window->height();
}

float LumoraWindowExtentWatcher::scaleFactor() const
{
    return 1.0f;
}

} // namespace tvk::lumora
