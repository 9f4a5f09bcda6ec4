#pragma once

#include <OxFoundation/AbstractPlatformIntegration.h>

#include <memory>

namespace OxGui {

class AbstractPlatformWindow;
class Window;

// The platform services of a GUI application: those of the core application plus native
// windows and the event loop that serves them.
class AbstractGuiPlatformIntegration : public OxFoundation::AbstractPlatformIntegration
{
public:
    virtual std::unique_ptr<AbstractPlatformWindow> createPlatformWindow(Window* window) = 0;
    virtual std::unique_ptr<OxFoundation::AbstractPlatformEventLoop> createGuiPlatformEventLoop() = 0;
};

} // namespace OxGui
