#pragma once

#include <renderer/lumora/LumoraWindowExtentWatcher.h>

#include <atomic>

namespace tvk::lumora {

// The size of the offscreen eye target: the window's, or half of it each way while `halved`. On a
// CPU device the eyes composed side by side are shown at half the window each way (each eye
// letterboxed into half the width at the window's aspect), so drawing them larger only costs
// processor time; every other composition shows an eye at the window's size.
class EyeExtentWatcher : public LumoraWindowExtentWatcher
{
public:
    using LumoraWindowExtentWatcher::LumoraWindowExtentWatcher;

    uint32_t width() const override;
    uint32_t height() const override;

    void setHalved(bool halved) { m_halved = halved; }
    bool halved() const { return m_halved; }

private:
    std::atomic<bool> m_halved{false};
};

} // namespace tvk::lumora
