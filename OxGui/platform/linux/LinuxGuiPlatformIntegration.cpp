/*
 * Answers the GUI layer's platform requests by passing directory and event loop work to the
 * foundation's Linux classes and by building headless windows that log through this object's
 * logger.
 */
#include <OxGui/platform/linux/LinuxGuiPlatformIntegration.h>

#include <OxGui/platform/linux/LinuxPlatformWindow.h>

#include <OxFoundation/platform/linux/LinuxPlatformEventLoop.h>
#include <OxFoundation/platform/linux/LinuxPlatformIntegration.h>
#include <OxUtils/Logger.h>

namespace OxGui {

LinuxGuiPlatformIntegration::LinuxGuiPlatformIntegration()
    : m_logger(OxUtils::createLogger("linux", spdlog::level::info))
{
}

void LinuxGuiPlatformIntegration::init() {}

OxUtils::Dir LinuxGuiPlatformIntegration::standardDir(const OxFoundation::CoreApplication& application,
                                                      OxFoundation::StandardDir type) const
{
    return OxFoundation::LinuxPlatformIntegration::standardDirFor(
        application, type, "OxGui::LinuxGuiPlatformIntegration::standardDir");
}

std::unique_ptr<OxFoundation::AbstractPlatformEventLoop>
LinuxGuiPlatformIntegration::createPlatformEventLoop()
{
    return std::make_unique<OxFoundation::LinuxPlatformEventLoop>();
}

std::unique_ptr<AbstractPlatformWindow> LinuxGuiPlatformIntegration::createPlatformWindow(Window* window)
{
    // The window copies the shared logger pointer while it is constructed and keeps no pointer to
    // this integration.
    return std::make_unique<LinuxPlatformWindow>(this, window);
}

std::unique_ptr<OxFoundation::AbstractPlatformEventLoop>
LinuxGuiPlatformIntegration::createGuiPlatformEventLoop()
{
    // The GUI loop is the same type as the plain one; each call builds a new loop, which the
    // caller owns.
    return createPlatformEventLoop();
}

} // namespace OxGui
