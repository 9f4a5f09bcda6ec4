#pragma once

namespace OxFoundation {

// The selector of AbstractPlatformIntegration::standardDir.
enum class StandardDir
{
    ApplicationDir = 0,
    RoamingAppDataDir = 1,
    LocalAppDataDir = 2,
    AssetsDir = 3,
};

} // namespace OxFoundation
