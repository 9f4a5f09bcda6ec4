#pragma once

#include <OxFoundation/CoreApplication.h>

#include <memory>

namespace OxGui {

class AbstractGuiPlatformIntegration;

// The application object of a GUI program: a core application whose event loop comes from a GUI
// platform integration (the Linux one when none is given).
class GuiApplication : public OxFoundation::CoreApplication
{
public:
    explicit GuiApplication(std::unique_ptr<AbstractGuiPlatformIntegration> integration = nullptr);

private:
    struct PlatformParts;
    static PlatformParts makePlatformParts(std::unique_ptr<AbstractGuiPlatformIntegration> integration);
    explicit GuiApplication(PlatformParts parts);
};

} // namespace OxGui
