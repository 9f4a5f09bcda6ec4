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
        m_renderer->createAspects(m_navParameters, m_backgroundColor);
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
        if (m_cameraMappings.empty())
            m_cameraMappings = defaultCameraMappings();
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
    const glm::vec4& backgroundColor() const { return m_backgroundColor; }
    const std::vector<CameraMapping>& cameraMappings() const { return m_cameraMappings; }
    // As named in "config.json"; their actions belong to the keyboard handling.
    const std::vector<ConfigKeyMapping>& configKeyMappings() const { return m_configKeyMappings; }
    double slowSeekOffset() const { return m_slowSeekOffset; }
    double fastSeekOffset() const { return m_fastSeekOffset; }

private:
    void loadJSONConfig()
    {
        std::optional<QByteArray> content;
        QFile file(QString::fromLatin1(configPath));
        if (file.open(QIODevice::ReadOnly | QIODevice::Text))
            content = file.readAll();
        AppConfig config = parseAppConfig(content);
        if (!config.read)
            return;
        m_backgroundColor = config.backgroundColor;
        if (m_scene && config.rootFolder)
            m_scene->setRootFolder(QUrl::fromLocalFile(*config.rootFolder));
        m_sideBySideSuffixes = config.sideBySideSuffixes;
        m_topBottomSuffixes = config.topBottomSuffixes;
        m_stretchSuffixes = config.stretchSuffixes;
        m_sideBySideThreshold = config.sideBySideThreshold;
        m_topBottomThreshold = config.topBottomThreshold;
        m_slowSeekOffset = config.slowSeekOffset;
        m_fastSeekOffset = config.fastSeekOffset;
        m_autoplay = config.autoplay;
        m_configKeyMappings = std::move(config.keyMappings);
        m_cameraMappings = std::move(config.cameraMappings);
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
    std::vector<CameraMapping> m_cameraMappings;
    std::vector<ConfigKeyMapping> m_configKeyMappings;
    glm::vec4 m_backgroundColor{0.3f, 0.3f, 0.3f, 1.0f};
    QStringList m_sideBySideSuffixes;
    QStringList m_topBottomSuffixes;
    QStringList m_stretchSuffixes;
    float m_sideBySideThreshold = 3.0f;
    float m_topBottomThreshold = 0.5f;
    double m_slowSeekOffset = 1.0;
    double m_fastSeekOffset = 10.0;
    bool m_autoplay = false;
    QPointer<QFileDialog> m_dialog;
};

} // namespace tvk::qt
