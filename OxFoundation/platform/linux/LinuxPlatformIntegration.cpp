/*
 * Supplies the poll()-based event loop and works out the standard directories from the
 * environment, the executable's location and the application's names. standardDir passes its own
 * name for logging to the static standardDirFor, which sends both application-data choices to
 * appDataPath. The environment and the names are read on each call, so a later change to them
 * shows in the next result.
 */
#include <OxFoundation/platform/linux/LinuxPlatformIntegration.h>

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/platform/linux/LinuxPlatformEventLoop.h>
#include <OxUtils/Logging.h>

#include <cstdlib>
#include <filesystem>

namespace OxFoundation {

namespace {

// XDG ignores relative values of its variables; so do we for HOME.
std::filesystem::path absoluteEnvironmentPath(const char* variable)
{
    const char* value = std::getenv(variable);
    // An unset variable gives null, and an empty one fails the '/' test on its terminator; both
    // yield an empty path.
    if (!value || value[0] != '/')
        return {};
    return std::filesystem::path(value);
}

std::filesystem::path appDataBase(bool local)
{
    auto base = absoluteEnvironmentPath(local ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
    if (!base.empty())
        return base;
    const auto home = absoluteEnvironmentPath("HOME");
    if (home.empty())
        return {};
    // With HOME=/home/user and no usable XDG variable this gives /home/user/.local/share or
    // /home/user/.config.
    return local ? home / ".local" / "share" : home / ".config";
}

std::filesystem::path fromUtf8(const std::string& text)
{
    // The char8_t string marks the bytes as UTF-8; a plain std::string would be read in the
    // platform's narrow encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

} // namespace

void LinuxPlatformIntegration::init() {}

OxUtils::Dir LinuxPlatformIntegration::standardDir(const CoreApplication& application, StandardDir type) const
{
    return standardDirFor(application, type, "OxFoundation::LinuxPlatformIntegration::standardDir");
}

std::unique_ptr<AbstractPlatformEventLoop> LinuxPlatformIntegration::createPlatformEventLoop()
{
    return std::make_unique<LinuxPlatformEventLoop>();
}

OxUtils::Dir LinuxPlatformIntegration::standardDirFor(const CoreApplication& application, StandardDir type,
                                                      const char* functionName)
{
    switch (type) {
    case StandardDir::ApplicationDir:
        return OxUtils::Dir::applicationDir();
    case StandardDir::RoamingAppDataDir:
        return OxUtils::Dir(appDataPath(application, false));
    case StandardDir::LocalAppDataDir:
        return OxUtils::Dir(appDataPath(application, true));
    case StandardDir::AssetsDir:
        // An executable in /opt/app/bin gets /opt/app/assets.
        return OxUtils::Dir(OxUtils::Dir::applicationDir().parent().absoluteFilePath("assets"));
    }
    OX_WARN(spdlog::default_logger(), functionName, "Unsupported standard directory requested");
    return OxUtils::Dir();
}

std::string LinuxPlatformIntegration::appDataPath(const CoreApplication& application, bool local)
{
    constexpr const char* function = "OxFoundation::LinuxPlatformIntegration::appDataPath";
    std::filesystem::path path = appDataBase(local);

    const std::string& applicationName = application.applicationName.get();
    // Tested before the base folder, so when both are missing the log names the application name.
    if (applicationName.empty()) {
        OX_CRITICAL(
            spdlog::default_logger(), function,
            "Application name is required to be set in order to generate an Application Data directory path");
        return {};
    }
    // Joining the names to an empty base would give a path relative to the working directory.
    if (path.empty()) {
        OX_ERROR(spdlog::default_logger(), function,
                 "No application data folder: neither {} nor HOME is set to an absolute path",
                 local ? "XDG_DATA_HOME" : "XDG_CONFIG_HOME");
        return {};
    }
    const std::string& organizationName = application.organizationName.get();
    // The names must be relative: appending an absolute path with /= replaces everything before
    // it.
    if (!organizationName.empty())
        path /= fromUtf8(organizationName);
    else
        OX_WARN(spdlog::default_logger(), function,
                "No Organization name - using only Application name for the directory");
    path /= fromUtf8(applicationName);

    // The char8_t text is copied byte for byte, so the result stays UTF-8, for example
    // /home/user/.config/Org/App.
    const auto text = path.generic_u8string();
    return std::string(text.begin(), text.end());
}

} // namespace OxFoundation
