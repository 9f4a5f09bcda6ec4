#include <OxGui/Window.h>

#include <OxGui/MouseMoveEvent.h>

namespace OxGui {

void Window::event(OxFoundation::EventReceiver* target, OxFoundation::Event* event)
{
    if (target != this || event->type != OxFoundation::Event::MouseMove)
        return;
    const auto* move = static_cast<const MouseMoveEvent*>(event);
    cursorPosition = {move->x, move->y};
}

} // namespace OxGui
