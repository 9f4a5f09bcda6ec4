#pragma once

#include <OxFoundation/StandardDir.h>
#include <OxUtils/Dir.h>

#include <memory>

namespace OxFoundation {

class AbstractPlatformEventLoop;
class CoreApplication;

// The factory of platform services that the application owns.
class AbstractPlatformIntegration
{
public:
    AbstractPlatformIntegration() = default;
    AbstractPlatformIntegration(const AbstractPlatformIntegration&) = delete;
    AbstractPlatformIntegration& operator=(const AbstractPlatformIntegration&) = delete;
    virtual ~AbstractPlatformIntegration() = default;

    // Called once at the end of the application's construction.
    virtual void init() = 0;
    virtual OxUtils::Dir standardDir(const CoreApplication& application, StandardDir type) const = 0;
    virtual std::unique_ptr<AbstractPlatformEventLoop> createPlatformEventLoop() = 0;
};

} // namespace OxFoundation
