/*
 * Runs the Qt shell, that is the main window, side menu, renderer initializer and event watcher,
 * against a renderer that draws nothing. The initializer is instantiated with the fake window and
 * renderer types; the renderer notes what it is asked in one global log and takes its answers from
 * the same log. Tests therefore set answers before the call that uses them and can read the log
 * even after the renderer is gone. A test starts from cleared settings, a reset log and a working
 * folder of its own, and teardown releases the shell's objects before going back to the previous
 * folder.
 */
#pragma once

#include "ShellTestApplication.h"

#include <app/MainWindow.h>
#include <app/RendererInitializer.h>
#include <app/SideMenu.h>
#include <app/WindowEventWatcher.h>
#include <renderer/lumora/NotificationCallback.h>

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>

#include <gtest/gtest.h>

#include <any>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shelltest {

// Fills the window parameter of the initializer template; the fake renderer takes a pointer to it
// and never looks at it.
struct FakeWindow
{
};

// What the initializer asked of its renderer, and what the renderer is to answer.
struct RendererLog
{
    bool constructed = false;
    bool destroyed = false;
    bool aspectsCreated = false;
    // Negative components are no real colour, so finding them here means createAspects has not
    // run.
    glm::vec4 backgroundColor{-1.0f};
    int viewUpdates = 0;
    int projectionUpdates = 0;
    int viewAlls = 0;
    int forwardedMouseEvents = 0;
    std::vector<std::pair<std::string, std::any>> options;
    // "model", "image" or "video", then the path as the loader got it.
    std::vector<std::pair<std::string, std::filesystem::path>> loads;
    std::vector<double> seeks; // forward positive, backward negative
    std::vector<bool> cursorVisibility;
    tvk::lumora::NotificationCallback notify;

    // Answers: a loaded model has these bounds; a loaded picture this aspect ratio.
    glm::vec3 sceneCenter{0.0f};
    // Zero means a model without bounds, for which viewAll sends no "scene_loaded".
    glm::vec3 sceneExtent{0.0f};
    float pictureAspect = 1.0f;
    glm::vec3 cursorPosition{0.0f};
    bool focusAreaHovered = false;
    float cameraAspectRatio = 1.0f;
    float cameraFieldOfView = 45.0f;
    bool failLoads = false;
    unsigned screenshotWidth = 6;
    unsigned screenshotHeight = 4;

    // The values given to the named option, in order.
    template <typename T> std::vector<T> optionValues(const std::string& name) const
    {
        // any_cast wants the exact stored type: an option set as float but asked for as double
        // throws std::bad_any_cast instead of converting.
        std::vector<T> values;
        for (const auto& [option, value] : options) {
            if (option == name)
                values.push_back(std::any_cast<T>(value));
        }
        return values;
    }
};

// Shared by the whole process. SetUp assigns a fresh log, so answers have to be set after it.
inline RendererLog rendererLog;

// Behaves toward the shell as the application renderer does: loads report "is_loading" around
// the read, a model with bounds is framed through "scene_loaded", a picture reports its aspect.
class FakeRenderer
{
public:
    FakeRenderer(FakeWindow*, tvk::StereoCamera*, tvk::lumora::NotificationCallback notify)
    {
        // Has to come before the move below, which may leave the parameter empty.
        EXPECT_TRUE(notify);
        rendererLog.constructed = true;
        rendererLog.notify = std::move(notify);
    }
    ~FakeRenderer() { rendererLog.destroyed = true; }
    void createAspects(std::shared_ptr<tvk::ModelNavParameters> navParameters, glm::vec4 backgroundColor)
    {
        EXPECT_TRUE(navParameters);
        rendererLog.aspectsCreated = true;
        rendererLog.backgroundColor = backgroundColor;
    }
    void updateCameraView() { ++rendererLog.viewUpdates; }
    void updateCameraProjection() { ++rendererLog.projectionUpdates; }
    void setOption(std::string_view name, std::any value)
    {
        EXPECT_TRUE(rendererLog.aspectsCreated) << "no option before createAspects";
        rendererLog.options.emplace_back(std::string(name), std::move(value));
    }
    void loadModel(std::filesystem::path path)
    {
        // Cleared first, so that after a load that throws sceneExtent() is zero even if an earlier
        // model had bounds. The throw falls between the two notifications, so a failed load
        // reports "is_loading" true and no false.
        m_model = false;
        rendererLog.loads.emplace_back("model", path);
        rendererLog.notify("is_loading", true);
        if (rendererLog.failLoads)
            throw std::runtime_error("the importer refused the file");
        rendererLog.notify("is_loading", false);
        m_model = true;
        viewAll();
    }
    void loadStereoImage(std::filesystem::path path)
    {
        rendererLog.loads.emplace_back("image", path);
        if (rendererLog.failLoads)
            throw std::runtime_error("the picture could not be read");
        rendererLog.notify("update_stereo_mode_based_on_aspect_ratio", rendererLog.pictureAspect);
    }
    void loadVideo(std::filesystem::path path) { rendererLog.loads.emplace_back("video", path); }
    void viewAll()
    {
        // Counts the call made by loadModel too: one successful load alone gives 1.
        ++rendererLog.viewAlls;
        if (m_model && rendererLog.sceneExtent != glm::vec3(0.0f))
            rendererLog.notify("scene_loaded", std::any());
    }
    void seekForward(double seconds) { rendererLog.seeks.push_back(seconds); }
    void seekBackward(double seconds) { rendererLog.seeks.push_back(-seconds); }
    void screenshot(const std::function<void(const unsigned char*, unsigned, unsigned)>& done)
    {
        // Four bytes per pixel, so the default 6 x 4 picture takes 96. The buffer ends with this
        // call; a callback that keeps the pixels must copy them.
        std::vector<unsigned char> pixels(size_t(rendererLog.screenshotWidth) * rendererLog.screenshotHeight *
                                          4);
        for (size_t i = 0; i < pixels.size(); i += 4) {
            // The four values differ, so swapped channels show up in the result.
            pixels[i] = 200;
            pixels[i + 1] = 100;
            pixels[i + 2] = 50;
            pixels[i + 3] = 255;
        }
        done(pixels.data(), rendererLog.screenshotWidth, rendererLog.screenshotHeight);
    }
    glm::vec3 sceneCenter() const { return rendererLog.sceneCenter; }
    glm::vec3 sceneExtent() const { return m_model ? rendererLog.sceneExtent : glm::vec3(0.0f); }
    glm::vec3 cursorPosition() const { return rendererLog.cursorPosition; }
    bool isFocusAreaHovered() const { return rendererLog.focusAreaHovered; }
    void setCursorVisible(bool visible) { rendererLog.cursorVisibility.push_back(visible); }
    float cameraAspectRatio() const { return rendererLog.cameraAspectRatio; }
    float cameraFieldOfView() const { return rendererLog.cameraFieldOfView; }
    void forwardMouseEvent(QMouseEvent*) { ++rendererLog.forwardedMouseEvents; }

private:
    bool m_model = false;
};

using Initializer = tvk::qt::RendererInitializer<FakeWindow, FakeRenderer>;

// A main window with the side menu and a plain window in place of the Vulkan one, in a working
// folder of its own (where "config.json" is looked for), with the menu's settings at their
// defaults.
class WindowShell : public testing::Test
{
protected:
    void SetUp() override
    {
        // Asked before application(), because Qt ends the process if it cannot reach the display.
        // TearDown still runs after a skip and then meets null pointers, which reset() accepts.
        if (!hasDisplay())
            GTEST_SKIP() << "no X display to open a window on";
        application();
        // Must follow application(), which sets the names and folder of the settings; before that,
        // this would address some other settings store.
        QSettings().clear();
        rendererLog = {};
        m_previousDir = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(m_workDir.path()));
        m_mainWindow = std::make_unique<tvk::qt::MainWindow>("Vistrel Presenter - test", QSize(800, 500));
        m_renderWindow = new QWindow();
        m_mainWindow->setRenderWindow(m_renderWindow);
    }

    void TearDown() override
    {
        // The watcher and the initializer were both given the main window's pointer, so they go
        // before it. The folder is restored last, while m_workDir still exists, so the process
        // never stands in a removed folder.
        m_watcher.reset();
        m_initializer.reset();
        m_mainWindow.reset();
        QDir::setCurrent(m_previousDir);
    }

    void writeConfig(const QByteArray& content)
    {
        // The relative name lands in m_workDir, which SetUp made the current folder.
        QFile file("config.json");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    void show()
    {
        m_mainWindow->show();
        // windowHandle() is null until the native window exists, hence the test before
        // isExposed(). A timeout leaves only this helper; the calling test goes on unless it
        // checks for a fatal failure.
        ASSERT_TRUE(processUntil(
            [this] { return m_mainWindow->windowHandle() && m_mainWindow->windowHandle()->isExposed(); }));
    }

    // The application-wide filter, as the initializer installs it; a destroyed filter is dropped.
    tvk::qt::WindowEventWatcher& watch()
    {
        m_watcher = std::make_unique<tvk::qt::WindowEventWatcher>(m_mainWindow.get());
        qApp->installEventFilter(m_watcher.get());
        return *m_watcher;
    }

    bool sendKey(QObject* receiver, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
                 QEvent::Type type = QEvent::KeyPress)
    {
        // sendEvent delivers at once and takes no ownership, so the event can live on the stack.
        // The result tells whether it was handled.
        QKeyEvent event(type, key, modifiers);
        return QCoreApplication::sendEvent(receiver, &event);
    }

    // Not part of SetUp, so a test can write the config file and set the log's answers first.
    void initialize() { m_initializer = std::make_unique<Initializer>(m_mainWindow.get(), nullptr); }

    tvk::qt::SideMenu* menu() const { return m_mainWindow->sideMenu(); }

    QTemporaryDir m_workDir;
    QString m_previousDir;
    std::unique_ptr<tvk::qt::MainWindow> m_mainWindow;
    QWindow* m_renderWindow = nullptr; // owned by the main window's container
    std::unique_ptr<Initializer> m_initializer;
    std::unique_ptr<tvk::qt::WindowEventWatcher> m_watcher;
};

} // namespace shelltest
