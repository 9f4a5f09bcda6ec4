#pragma once

#include <app/AppConfig.h>
#include <app/CameraMapping.h>
#include <app/MainWindow.h>
#include <app/ModelNavParameters.h>
#include <app/OrbitalStereoCamera.h>
#include <app/SideMenu.h>
#include <app/WindowEventWatcher.h>

#include <qml/Brakwell/AppStyle.h>
#include <qml/Brakwell/SceneController.h>

#include <QApplication>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QPointer>
#include <QSettings>
#include <QStyleFactory>
#include <QUrl>
#include <QWindow>

#include <glm/vec4.hpp>

#include <any>
#include <memory>
#include <string_view>
#include <vector>

namespace tvk::qt {

// The application's controller on the Qt side, over the window and renderer types (the program
// uses LumoraWindowQt and LumoraRendererQt). It owns the camera, the event watcher and the
// renderer, reads "config.json", lets the user pick the media root folder, and ends the program
// when the main window is closed: the renderer goes first, the window stays until the loop ends.
template <typename Window, typename Renderer> class RendererInitializer
{
public:
    static constexpr const char* configPath = "config.json";

    RendererInitializer(MainWindow* mainWindow, Window* window)
        : m_mainWindow(mainWindow), m_eventWatcher(std::make_unique<WindowEventWatcher>(mainWindow))
    {
        QCoreApplication::instance()->installEventFilter(m_eventWatcher.get());
        // The renderer's reports are not taken up yet.
        m_renderer = std::make_unique<Renderer>(window, &m_camera, [](std::string_view, std::any) {});

        SideMenu* menu = mainWindow->sideMenu();
        m_scene = menu->sceneController();
        m_style = menu->appStyle();

        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Material")));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
        if (m_style)
            QApplication::setPalette(m_style->palette());
        mainWindow->dockWidget()->setStyleSheet(QStringLiteral("QDockWidget::title { text-align: center; }"));

        m_camera.viewChanged.connect([this](tvk::StereoCamera*) {
            if (!m_camera.viewChangedSuppressed.get() && m_renderer)
                m_renderer->updateCameraView();
        });
        m_camera.projectionChanged.connect([this](tvk::StereoCamera*) {
            if (m_renderer)
                m_renderer->updateCameraProjection();
        });
        m_navParameters = std::make_shared<tvk::ModelNavParameters>();

        QObject::connect(m_eventWatcher.get(), &WindowEventWatcher::close, [this] {
            std::unique_ptr<Renderer> renderer = std::move(m_renderer);
            renderer.reset();
            QCoreApplication::quit();
        });
        if (QWindow* renderWindow = mainWindow->renderWindow()) {
            QObject::connect(renderWindow, &QWindow::widthChanged, [this] { updateAspectRatio(); });
            QObject::connect(renderWindow, &QWindow::heightChanged, [this] { updateAspectRatio(); });
        }
        if (m_scene)
            QObject::connect(m_scene, &SceneController::OpenLoadModelDialog,
                             [this] { openRootFolderDialog(); });

        loadJSONConfig();
        setDefaultCameraMappings();
        m_renderer->createAspects(m_navParameters, m_config.backgroundColor);
        updateAspectRatio();
    }

    ~RendererInitializer()
    {
        delete m_dialog;
        m_renderer.reset();
        if (QCoreApplication* app = QCoreApplication::instance())
            app->removeEventFilter(m_eventWatcher.get());
    }

    RendererInitializer(const RendererInitializer&) = delete;
    RendererInitializer& operator=(const RendererInitializer&) = delete;

    // The three default mouse mappings, when the configuration gave none.
    void setDefaultCameraMappings()
    {
        if (m_config.cameraMappings.empty())
            m_config.cameraMappings = defaultCameraMappings();
    }

    // Window-modal, without a nested loop: the engine keeps rendering while it is open.
    void openRootFolderDialog()
    {
        QSettings settings;
        const QString lastDir = settings.value("lastDirName").toString();
        const QByteArray state = settings.value("lastFileDialogState").toByteArray();
        const QPoint position = settings.value("lastFileDialogPos").toPoint();

        delete m_dialog;
        m_dialog = new QFileDialog(m_mainWindow, QString(), QString(), QString());
        m_dialog->setWindowTitle(QStringLiteral("Select Root Folder"));
        m_dialog->setDirectory(lastDir);
        if (!state.isEmpty())
            m_dialog->restoreState(state);
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setViewMode(QFileDialog::List);
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        QObject::connect(m_dialog, &QDialog::accepted, [this] { acceptRootFolder(); });
        QObject::connect(m_dialog, &QDialog::finished, [this] { saveFileDialogState(); });
        m_dialog->open();
        m_dialog->move(position);
    }

    void acceptRootFolder()
    {
        if (!m_dialog)
            return;
        const QString path = m_dialog->directory().absolutePath();
        QSettings().setValue("lastDirName", path);
        if (m_scene)
            m_scene->setRootFolder(QUrl::fromLocalFile(path));
        rewriteRootFolder(QString::fromLatin1(configPath), path);
    }

    void saveFileDialogState()
    {
        if (!m_dialog)
            return;
        QSettings settings;
        settings.setValue("lastFileDialogState", m_dialog->saveState());
        settings.setValue("lastFileDialogPos", m_dialog->pos());
        m_dialog->deleteLater();
    }

    tvk::OrbitalStereoCamera& camera() { return m_camera; }
    Renderer* renderer() const { return m_renderer.get(); }
    WindowEventWatcher* eventWatcher() const { return m_eventWatcher.get(); }
    QFileDialog* rootFolderDialog() const { return m_dialog; }
    // What "config.json" set. Its key mappings only name their actions: the keyboard handling
    // turns them into the main window's key mappings.
    const AppConfig& config() const { return m_config; }

private:
    void loadJSONConfig()
    {
        std::optional<QByteArray> content;
        QFile file(QString::fromLatin1(configPath));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            content = file.readAll();
        m_config = parseAppConfig(content);
        if (m_scene && m_config.rootFolder)
            m_scene->setRootFolder(QUrl::fromLocalFile(*m_config.rootFolder));
    }

    // A window of no width or height has no aspect ratio: the camera keeps its last one.
    void updateAspectRatio()
    {
        QWindow* window = m_mainWindow->renderWindow();
        if (!window || window->width() <= 0 || window->height() <= 0)
            return;
        m_camera.aspectRatio = float(window->width()) / float(window->height());
    }

    tvk::OrbitalStereoCamera m_camera;
    MainWindow* m_mainWindow;
    std::unique_ptr<WindowEventWatcher> m_eventWatcher;
    std::unique_ptr<Renderer> m_renderer;
    std::shared_ptr<tvk::ModelNavParameters> m_navParameters;
    SceneController* m_scene = nullptr;
    AppStyle* m_style = nullptr;
    AppConfig m_config;
    QPointer<QFileDialog> m_dialog;
};

} // namespace tvk::qt
