#pragma once

#include <app/LumoraGuiApplication.h>

#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QSettings>
#include <QTemporaryDir>

#include <functional>

namespace shelltest {

// The program's own application object, made once for every window test of the process, with
// its settings in a folder of the run's own.
inline LumoraGuiApplication& application()
{
    static int argc = 1;
    static char name[] = "VistrelAppTests";
    static char* argv[] = {name, nullptr};
    static QTemporaryDir settingsDir;
    static LumoraGuiApplication* app = [] {
        auto* created = new LumoraGuiApplication(argc, argv);
        QCoreApplication::setOrganizationName("Norvane");
        QCoreApplication::setApplicationName("Vistrel_Presenter");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
        return created;
    }();
    return *app;
}

// Processes Qt events until `done` holds or the time is up; returns `done()`.
inline bool processUntil(const std::function<bool()>& done, int milliseconds = 5000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// Needed by the suites that open windows: the X11 platform with a display.
inline bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY");
}

} // namespace shelltest
