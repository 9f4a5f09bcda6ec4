#pragma once

#include <OxFoundation/AbstractPlatformIntegration.h>

#include <string>

namespace OxFoundation {

// Platform services on Linux: the poll()-based event loop and the XDG standard directories.
class LinuxPlatformIntegration : public AbstractPlatformIntegration
{
public:
    void init() override;
    // ApplicationDir: the executable's directory. RoamingAppDataDir and LocalAppDataDir: the
    // application-data folder (see appDataPath). AssetsDir: "assets" beside the executable's
    // directory. Anything else: a warning and an empty Dir.
    OxUtils::Dir standardDir(const CoreApplication& application, StandardDir type) const override;
    std::unique_ptr<AbstractPlatformEventLoop> createPlatformEventLoop() override;

    // The rules of standardDir, logging under `functionName`; other integrations share them.
    static OxUtils::Dir standardDirFor(const CoreApplication& application, StandardDir type,
                                       const char* functionName);

    // The base folder ($XDG_CONFIG_HOME, else $HOME/.config, for the roaming choice;
    // $XDG_DATA_HOME, else $HOME/.local/share, for the local one), then the organization name when
    // set, then the application name, with forward slashes. Empty text, logged, when the
    // application has no name or no base folder can be found.
    static std::string appDataPath(const CoreApplication& application, bool local);
};

} // namespace OxFoundation
