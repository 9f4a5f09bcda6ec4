#include <OxGui/GuiApplication.h>

#include <OxGui/AbstractGuiPlatformIntegration.h>
#include <OxGui/platform/linux/LinuxGuiPlatformIntegration.h>

#include <OxFoundation/AbstractPlatformEventLoop.h>

namespace OxGui {

// The integration and its loop have to exist before the core application is built from them.
struct GuiApplication::PlatformParts
{
    std::unique_ptr<AbstractGuiPlatformIntegration> integration;
    std::unique_ptr<OxFoundation::AbstractPlatformEventLoop> eventLoop;
};

GuiApplication::PlatformParts
GuiApplication::makePlatformParts(std::unique_ptr<AbstractGuiPlatformIntegration> integration)
{
    if (!integration)
        integration = std::make_unique<LinuxGuiPlatformIntegration>();
    auto eventLoop = integration->createGuiPlatformEventLoop();
    return {std::move(integration), std::move(eventLoop)};
}

GuiApplication::GuiApplication(std::unique_ptr<AbstractGuiPlatformIntegration> integration)
    : GuiApplication(makePlatformParts(std::move(integration)))
{
}

GuiApplication::GuiApplication(PlatformParts parts)
    : CoreApplication(std::move(parts.integration), std::move(parts.eventLoop))
{
}

} // namespace OxGui
