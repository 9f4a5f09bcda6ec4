#pragma once

#include <Lumora/gui/render/WindowExtentWatcher.h>

namespace tvk::lumora {

class LumoraWindow;

// The size of the presenter's window as its render targets see it: the surface's pixels, with
// no further scaling whatever the screen's device pixel ratio.
class LumoraWindowExtentWatcher : public Lumora::WindowExtentWatcher
{
public:
    // The window is not owned and must outlive the watcher.
    explicit LumoraWindowExtentWatcher(LumoraWindow* window);

    uint32_t width() const override;
    uint32_t height() const override;
    float scaleFactor() const override;

private:
    LumoraWindow* m_window = nullptr;
};

} // namespace tvk::lumora
