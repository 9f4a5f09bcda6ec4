#include <OxGui/AbstractPlatformWindow.h>

#include <OxGui/Window.h>

namespace OxGui {

AbstractPlatformWindow::AbstractPlatformWindow(Window* window, int32_t kind) : m_window(window), m_kind(kind)
{
    // A virtual call made later, from the title's change: the subclass's setTitle runs.
    m_titleConnection =
        window->title.valueChanged().connect([this](const std::string& title) { setTitle(title); });
}

} // namespace OxGui
