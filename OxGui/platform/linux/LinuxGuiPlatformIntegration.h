#pragma once

#include <OxGui/AbstractGuiPlatformIntegration.h>

#include <spdlog/logger.h>

#include <memory>

namespace OxGui {

// GUI platform services on Linux: the foundation's event loop and standard directories, and
// headless platform windows that keep the input bookkeeping (nothing here opens a native window).
class LinuxGuiPlatformIntegration : public AbstractGuiPlatformIntegration
{
public:
    LinuxGuiPlatformIntegration();

    void init() override;
    OxUtils::Dir standardDir(const OxFoundation::CoreApplication& application,
                             OxFoundation::StandardDir type) const override;
    std::unique_ptr<OxFoundation::AbstractPlatformEventLoop> createPlatformEventLoop() override;
    std::unique_ptr<AbstractPlatformWindow> createPlatformWindow(Window* window) override;
    std::unique_ptr<OxFoundation::AbstractPlatformEventLoop> createGuiPlatformEventLoop() override;

    // The platform windows log here.
    const std::shared_ptr<spdlog::logger>& logger() const { return m_logger; }

private:
    std::shared_ptr<spdlog::logger> m_logger;
};

} // namespace OxGui
