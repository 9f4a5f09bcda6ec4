#pragma once

#include <app/LumoraRendererQt.h>
#include <app/LumoraWindowQt.h>
#include <app/MainWindow.h>
#include <app/RendererInitializer.h>

#include <memory>

namespace tvk::qt {

// The presenter as the program runs it, built in the order the program starts: the Vulkan window,
// the main window with the side menu and the render window (shown), then the renderer initializer.
// Destroyed in reverse: the initializer with the renderer first, then the main window with the
// render window, and only then the Qt Vulkan instance that window uses. Needs a QApplication.
class PresenterProgram
{
public:
    using Initializer = RendererInitializer<LumoraWindowQt, LumoraRendererQt>;

    // Throws what the windows or the initializer throw when the program cannot start.
    PresenterProgram();
    ~PresenterProgram();
    PresenterProgram(const PresenterProgram&) = delete;
    PresenterProgram& operator=(const PresenterProgram&) = delete;

    MainWindow& mainWindow() const { return *m_mainWindow; }
    LumoraWindowQt& vulkanWindow() const { return *m_vulkanWindow; }
    Initializer& initializer() const { return *m_initializer; }

private:
    std::unique_ptr<LumoraWindowQt> m_vulkanWindow;
    std::unique_ptr<MainWindow> m_mainWindow;
    std::unique_ptr<Initializer> m_initializer;
};

} // namespace tvk::qt
