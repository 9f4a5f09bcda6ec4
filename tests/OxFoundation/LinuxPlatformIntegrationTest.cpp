/*
 * Checks how standard directories are worked out from environment variables, the application and
 * organization names, and the location of the running executable. The fixture sets a known home
 * folder, clears the XDG variables and names the application; a test then changes one of these and
 * asks the platform integration for a path. When no path can be built, the answer is an empty
 * string plus a log entry, so those cases check both. The previous environment is put back when
 * the fixture is destroyed.
 */
#include "../OxUtils/LogCapture.h"

#include <OxFoundation/CoreApplication.h>
#include <OxFoundation/platform/linux/LinuxPlatformIntegration.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

using OxFoundation::CoreApplication;
using OxFoundation::StandardDir;

namespace {

// Sets environment variables for one test and puts the old values back afterwards.
class Environment
{
public:
    // A variable that did not exist before is removed again, not left behind as an empty string.
    ~Environment()
    {
        for (const auto& [name, value] : m_saved) {
            if (value)
                ::setenv(name.c_str(), value->c_str(), 1);
            else
                ::unsetenv(name.c_str());
        }
    }

    // Passing null removes the variable. The old value is saved on the first change of a name
    // only: the fixture sets HOME and one test then unsets it, and the saved value must remain the
    // one from before the fixture.
    void set(const std::string& name, const char* value)
    {
        if (!m_saved.count(name)) {
            const char* old = std::getenv(name.c_str());
            // Copied into a string because the pointer from getenv may become invalid with the
            // next setenv.
            m_saved[name] = old ? std::optional<std::string>(old) : std::nullopt;
        }
        if (value)
            ::setenv(name.c_str(), value, 1);
        else
            ::unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> m_saved;
};

} // namespace

class StandardDirTest : public ::testing::Test
{
protected:
    // The application already exists when this body runs, so the tests rely on the variables being
    // read when a directory is requested, not at startup.
    StandardDirTest()
    {
        environment.set("HOME", "/home/presenter");
        environment.set("XDG_CONFIG_HOME", nullptr);
        environment.set("XDG_DATA_HOME", nullptr);
        application.applicationName.set("App");
        application.organizationName.set("Org");
    }

    std::string dir(StandardDir type) const
    {
        return application.platformIntegration()->standardDir(application, type).toString();
    }

    // Declared before the application and so destroyed after it: the old values return only when
    // the application is gone.
    Environment environment;
    CoreApplication application;
};

// One folder request: the variable to set, its value (null leaves it unset) and the path to
// expect.
struct AppDataCase
{
    StandardDir type;
    const char* xdgVariable;
    const char* xdgValue;
    const char* expected;
};

class AppDataDir : public StandardDirTest, public ::testing::WithParamInterface<AppDataCase>
{
};

// An absolute XDG value replaces the default below the home folder, and organization and
// application are appended to either. A trailing slash is not doubled: "/srv/data/" gives
// "/srv/data/Org/App".
TEST_P(AppDataDir, IsTheXdgFolderWithOrganizationAndApplication)
{
    environment.set(GetParam().xdgVariable, GetParam().xdgValue);
    EXPECT_EQ(dir(GetParam().type), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Folders, AppDataDir,
                         ::testing::Values(AppDataCase{StandardDir::RoamingAppDataDir, "XDG_CONFIG_HOME",
                                                       nullptr, "/home/presenter/.config/Org/App"},
                                           AppDataCase{StandardDir::LocalAppDataDir, "XDG_DATA_HOME", nullptr,
                                                       "/home/presenter/.local/share/Org/App"},
                                           AppDataCase{StandardDir::RoamingAppDataDir, "XDG_CONFIG_HOME",
                                                       "/srv/config", "/srv/config/Org/App"},
                                           AppDataCase{StandardDir::LocalAppDataDir, "XDG_DATA_HOME",
                                                       "/srv/data/", "/srv/data/Org/App"},
                                           // Relative XDG values are ignored.
                                           AppDataCase{StandardDir::LocalAppDataDir, "XDG_DATA_HOME", "data",
                                                       "/home/presenter/.local/share/Org/App"}),
                         [](const auto& info) {
                             const char* kind =
                                 info.param.type == StandardDir::LocalAppDataDir ? "Local" : "Roaming";
                             // The null check has to come first, before the first character is
                             // read. Folder kind and value state together make each name unique,
                             // for example "LocalXdgRelative".
                             const char* xdg = !info.param.xdgValue            ? "Unset"
                                               : info.param.xdgValue[0] == '/' ? "Absolute"
                                                                               : "Relative";
                             return std::string(kind) + "Xdg" + xdg;
                         });

// The organization is optional: its level drops out of the path without leaving an empty segment,
// and a warning is logged.
TEST_F(StandardDirTest, WithoutOrganizationOnlyTheApplicationNameIsUsed)
{
    application.organizationName.set("");
    LogCapture capture;
    EXPECT_EQ(dir(StandardDir::LocalAppDataDir), "/home/presenter/.local/share/App");
    EXPECT_NE(
        capture.text().find("[warning] [OxFoundation::LinuxPlatformIntegration::appDataPath] No Organization "
                            "name - using only Application name for the directory"),
        std::string::npos)
        << capture.text();
}

TEST_F(StandardDirTest, NamesAndBaseFolderEnterThePathUnchanged)
{
    environment.set("XDG_CONFIG_HOME", "/srv/r\xC3\xB6aming");
    // Both names contain spaces and non-ASCII characters in UTF-8, and they have to appear in the
    // path byte for byte, with no escaping or replacement.
    application.organizationName.set("Vistr\xC3\xA9l Studio");
    application.applicationName.set("Pr\xC3\xA4senter \xE2\x80\x94 3D");
    EXPECT_EQ(dir(StandardDir::RoamingAppDataDir),
              "/srv/r\xC3\xB6aming/Vistr\xC3\xA9l Studio/Pr\xC3\xA4senter \xE2\x80\x94 3D");
}

// Unlike the organization, the application name is required. Without it there would be no folder
// of its own to point to, so the result is empty and the log entry critical.
TEST_F(StandardDirTest, WithoutApplicationNameThePathIsEmpty)
{
    application.applicationName.set("");
    LogCapture capture;
    EXPECT_EQ(dir(StandardDir::RoamingAppDataDir), "");
    EXPECT_NE(capture.text().find(
                  "[critical] [OxFoundation::LinuxPlatformIntegration::appDataPath] Application name "
                  "is required to be set in order to generate an Application Data directory path"),
              std::string::npos)
        << capture.text();
}

TEST_F(StandardDirTest, WithoutAnyBaseFolderThePathIsEmptyNotRelative)
{
    // The fixture has already cleared the XDG variables, so no base is left. Joining the names
    // anyway would give "Org/App", which would resolve against the current working directory.
    environment.set("HOME", nullptr);
    LogCapture capture;
    EXPECT_EQ(dir(StandardDir::LocalAppDataDir), "");
    EXPECT_NE(capture.text().find(
                  "[error] [OxFoundation::LinuxPlatformIntegration::appDataPath] No application data "
                  "folder"),
              std::string::npos)
        << capture.text();
}

TEST_F(StandardDirTest, ApplicationAndAssetsDirectoriesFollowTheExecutable)
{
    // This link names the binary of the running process, so the expectation holds wherever the
    // tests are built. For an executable /x/bin/tests, the two results are /x/bin and /x/assets:
    // the assets folder is a sibling of the executable's folder.
    const auto exeDir = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    EXPECT_EQ(dir(StandardDir::ApplicationDir), exeDir.generic_string());
    EXPECT_EQ(dir(StandardDir::AssetsDir), (exeDir.parent_path() / "assets").generic_string());
}

TEST_F(StandardDirTest, UnsupportedSelectorGivesEmptyDir)
{
    LogCapture capture;
    // The cast makes a selector that the integration does not map to a folder; it has to answer
    // with an empty path and a warning.
    EXPECT_EQ(dir(static_cast<StandardDir>(4)), "");
    EXPECT_NE(
        capture.text().find("[warning] [OxFoundation::LinuxPlatformIntegration::standardDir] Unsupported "
                            "standard directory requested"),
        std::string::npos)
        << capture.text();
}
