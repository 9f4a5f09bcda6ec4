/*
 * Joins menu, mouse and files to one camera and one renderer. Menu changes arrive as signals and
 * leave as camera properties or named renderer options; camera changes come back through
 * viewChanged and projectionChanged and are passed to the renderer. The renderer reports back
 * through handleRendererNotification, which writes to the menu's controllers and so sets off the
 * same signals again. Opening a file runs in a fixed order: forget the old sidecar, reset values,
 * load, then read or create the new sidecar. After the window closes the renderer is gone while
 * this object lives on.
 */
#pragma once

#include <app/AppConfig.h>
#include <app/CameraMapping.h>
#include <app/KeyMapping.h>
#include <app/MainWindow.h>
#include <app/ModelNavParameters.h>
#include <app/NavigationMath.h>
#include <app/OrbitalStereoCamera.h>
#include <app/SideMenu.h>
#include <app/SpacemouseNavlib.h>
#include <app/WindowEventWatcher.h>
#include <renderer/lumora/CursorDisplayMode.h>
#include <renderer/lumora/CursorType.h>
#include <renderer/lumora/DisplayMode.h>

#include <qml/Brakwell/AppStyle.h>
#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/SpaceMouseController.h>
#include <qml/Brakwell/VideoController.h>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QDebug>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QSettings>
#include <QStyleFactory>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <glm/geometric.hpp>
#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include <any>
#include <array>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

namespace tvk::qt {

// The application's controller on the Qt side, over the window and renderer types (the program
// uses LumoraWindowQt and LumoraRendererQt). It owns the camera, the event watcher, the renderer
// and the SpaceMouse navigation; wires the side menu's controllers to them; reads "config.json";
// opens media with their per-asset sidecar files; turns the renderer's notifications into menu
// state; navigates with the mouse; and ends the program when the main window is closed: the
// renderer goes first, the window stays until the loop ends.
template <typename Window, typename Renderer> class RendererInitializer
{
public:
    // Relative, so it is looked up in the process's working directory, both when it is read at
    // start and when a newly chosen root folder is written back.
    static constexpr const char* configPath = "config.json";

    // The main window must already have its side menu and its render window: the controllers are
    // taken from the first, and size changes are followed on the second. The order of the body
    // matters. The renderer exists before the signals that feed it are connected, the
    // configuration is read before createAspects needs the background colour, and the menu's
    // values are pushed once the aspects exist.
    RendererInitializer(MainWindow* mainWindow, Window* window)
        : m_mainWindow(mainWindow), m_eventWatcher(std::make_unique<WindowEventWatcher>(mainWindow))
    {
        // Installed on the application, so the watcher sees the events of every object in the main
        // thread, not just those of the main window. The destructor takes it out again.
        QCoreApplication::instance()->installEventFilter(m_eventWatcher.get());
        // The renderer keeps the address of m_camera and a callback that captures this, so neither
        // may move; the class is therefore not copyable. A report that comes in while the
        // constructor still runs finds the controller pointers below null, which the handler tests
        // for.
        m_renderer =
            std::make_unique<Renderer>(window, &m_camera, [this](std::string_view name, std::any value) {
                handleRendererNotification(name, std::move(value));
            });

        SideMenu* menu = mainWindow->sideMenu();
        m_scene = menu->sceneController();
        m_cameraController = menu->cameraController();
        m_cursor = menu->cursorController();
        m_misc = menu->miscController();
        m_spaceMouseController = menu->spaceMouseController();
        m_video = menu->videoController();
        m_style = menu->appStyle();

        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Material")));
        QApplication::setWindowIcon(QIcon(QStringLiteral(":/icon.ico")));
        if (m_style)
            QApplication::setPalette(m_style->palette());
        mainWindow->dockWidget()->setStyleSheet(QStringLiteral("QDockWidget::title { text-align: center; }"));

        // One camera change has two listeners: the renderer redraws from the new view and the
        // SpaceMouse navigation learns that the view moved. While viewChangedSuppressed is set,
        // neither is told. Both are tested because this can run before m_spacemouse is filled and
        // after the renderer was destroyed on closing.
        m_camera.viewChanged.connect([this](tvk::StereoCamera*) {
            if (m_camera.viewChangedSuppressed.get())
                return;
            if (m_renderer)
                m_renderer->updateCameraView();
            if (m_spacemouse)
                m_spacemouse->viewChanged();
        });
        m_camera.projectionChanged.connect([this](tvk::StereoCamera*) {
            if (m_renderer)
                m_renderer->updateCameraProjection();
        });
        // Shared ownership: the same object goes to the SpaceMouse navigation here and to the
        // renderer in createAspects. frameLoadedScene later changes its contents in place, so it
        // must not be replaced by a new object, or the other two would go on reading the old one.
        m_navParameters = std::make_shared<tvk::ModelNavParameters>();

        // Without a driver the navigation stays off by itself; the menu offers it all the same.
        m_spacemouse.emplace(&m_camera, m_navParameters);
        m_spacemouse->setPivotUser(true);
        if (m_spaceMouseController) {
            m_spaceMouseController->setEnabled(true);
            QObject::connect(m_spaceMouseController, &SpaceMouseController::sensitivityChanged,
                             [this](float sensitivity) { m_spacemouse->setSensitivity(sensitivity); });
            QObject::connect(m_spaceMouseController, &SpaceMouseController::trackingChanged,
                             [this](bool tracking) { m_spacemouse->setTracking(tracking); });
        }

        connectShell();
        connectControllers();

        loadJSONConfig();
        // Has to follow loadJSONConfig, which replaces m_config as a whole and would wipe out
        // defaults set earlier.
        setDefaultCameraMappings();
        m_renderer->createAspects(m_navParameters, m_config.backgroundColor);

        updateAspectRatio();
        // Signals report changes and not starting values, so the camera is filled once by hand.
        // The convergence distance set here is a first value: updateStereoSeparation, a few lines
        // down, replaces it with the distance worked out from the focus percentage. The stereo
        // mode is cast by number, which requires both enumerations to list their modes in the same
        // order.
        if (m_cameraController) {
            m_camera.interocularDistance = m_cameraController->eyeDistance();
            m_camera.convergenceDistance = m_cameraController->focusDistance();
            m_camera.verticalFieldOfView = m_cameraController->fov();
            m_camera.mode = tvk::StereoCamera::Mode(int(m_cameraController->stereoMode()));
        }
        updateEyeFlip();
        pushInitialOptions();
        updateStereoSeparation();
        m_renderer->viewAll();
    }

    // The dialog is a child of the main window and would outlive this object, while its handlers
    // capture this; it is therefore deleted first, and deleting a null pointer does nothing. The
    // navigation goes before the renderer, and the camera they both use is a member and goes last.
    // The application object may already be gone, hence the test.
    ~RendererInitializer()
    {
        delete m_dialog;
        m_spacemouse.reset();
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

    // Window-modal, without a nested loop: the engine keeps rendering while it is open. It opens
    // where it was last closed, the first time centred on the main window.
    void openRootFolderDialog()
    {
        // Three values survive between runs: the folder, the dialog's inner state and its
        // position. On the first run all are missing, which gives an empty folder name, an empty
        // state that is not restored and an invalid position that selects the centred placement.
        QSettings settings;
        const QString lastDir = settings.value("lastDirName").toString();
        const QByteArray state = settings.value("lastFileDialogState").toByteArray();
        const QVariant position = settings.value("lastFileDialogPos");

        // A dialog that is still open is replaced, so there is at most one. m_dialog is a QPointer
        // and becomes null by itself when the dialog is deleted, here or elsewhere.
        delete m_dialog;
        m_dialog = new QFileDialog(m_mainWindow, QString(), QString(), QString());
        m_dialog->setWindowTitle(QStringLiteral("Select Root Folder"));
        m_dialog->setDirectory(lastDir);
        if (!state.isEmpty())
            m_dialog->restoreState(state);
        m_dialog->setFileMode(QFileDialog::Directory);
        m_dialog->setViewMode(QFileDialog::List);
        // The dialog must survive its closing, since saveFileDialogState still reads its state and
        // position and then disposes of it.
        m_dialog->setAttribute(Qt::WA_DeleteOnClose, false);
        // Accepting changes the root folder, whereas finished also follows a cancelled dialog: the
        // state and position are kept in both cases, the folder in the first alone.
        QObject::connect(m_dialog, &QDialog::accepted, [this] { acceptRootFolder(); });
        QObject::connect(m_dialog, &QDialog::finished, [this] { saveFileDialogState(); });
        // Placed before it is shown: a window manager then puts its frame there. Moved once it is
        // on screen (as a dialog centres itself), the frame would go around the client area
        // placed there instead.
        m_dialog->move(position.isValid() ? position.toPoint() : centredOnMainWindow(m_dialog));
        m_dialog->open();
    }

    // The folder selected or typed in the dialog; with none, the folder it shows.
    void acceptRootFolder()
    {
        if (!m_dialog)
            return;
        const QStringList selected = m_dialog->selectedFiles();
        const QString path = selected.isEmpty() ? m_dialog->directory().absolutePath()
                                                : QFileInfo(selected.first()).absoluteFilePath();
        // The folder is stored in two places with different uses: the settings decide where the
        // dialog opens next time, and the configuration file decides which root folder the program
        // starts with. The menu is switched over at once in between.
        QSettings().setValue("lastDirName", path);
        setRootFolder(path);
        rewriteRootFolder(QString::fromLatin1(configPath), path);
    }

    void saveFileDialogState()
    {
        if (!m_dialog)
            return;
        QSettings settings;
        settings.setValue("lastFileDialogState", m_dialog->saveState());
        settings.setValue("lastFileDialogPos", m_dialog->pos());
        // Deferred because this runs inside the dialog's own finished signal; deleting it directly
        // would pull the object away from under the code that is still emitting.
        m_dialog->deleteLater();
    }

    // Opens a media file, or the first matching file of a folder, with its sidecar file. A file
    // the loader rejects is reported in a warning box; the program stays as it was.
    void openFile(const QUrl& url)
    {
        // A URL that is not a local file gives an empty path here. For a folder, the files are
        // sorted by name and the first one is taken: with b.png and a.png inside, a.png opens. A
        // folder without a matching file returns before anything has been changed, so the current
        // asset stays open.
        QFileInfo info(url.toLocalFile());
        if (info.isDir()) {
            const QDir folder(info.absoluteFilePath());
            const QStringList filters =
                m_scene ? m_scene->extensionFiltersForFolder(QUrl::fromLocalFile(folder.absolutePath()))
                        : QStringList();
            const QStringList files = folder.entryList(filters, QDir::Files, QDir::Name);
            qDebug() << "Extension filters for folder" << folder.absolutePath() << filters << files;
            if (files.isEmpty())
                return;
            info = QFileInfo(folder.filePath(files.first()));
        }
        const QString path = info.filePath();
        const QString suffix = info.suffix().toLower();
        if (m_scene)
            m_scene->setCurrentFile(url);

        const QString name = info.fileName();
        // The layout is first guessed from the file name alone. These three flags are applied
        // before loading, and a sidecar read afterwards can still override them.
        const bool sideBySide = containsAny(name, m_config.sideBySideSuffixes);
        const bool topBottom = containsAny(name, m_config.topBottomSuffixes);
        const bool stretch = containsAny(name, m_config.stretchSuffixes);
        qDebug() << "FileSelected" << url << suffix << "sbs" << sideBySide << "tb" << topBottom << "stretch"
                 << stretch;

        // Zoom and pan belong to the picture shown so far. They go back to the window fit before
        // the next one loads, so a new picture does not appear shifted.
        resetImageView();
        const SceneController::FileType type = SceneController::fileTypeForExtension(suffix);

        // No sidecar is current while the per-asset values go back to their defaults.
        m_sidecarPath.clear();
        // Each setter may emit its changed signal, which sends the value to the renderer and asks
        // for a save. With the sidecar path empty the save does nothing; otherwise these defaults
        // would overwrite the sidecar of the asset that is being left.
        if (m_misc) {
            m_misc->setLightIntensity(m_misc->lightIntensityDefaultValue());
            m_misc->setContrast(m_misc->contrastDefaultValue());
            m_misc->setEvGain(m_misc->evGainDefaultValue());
            m_misc->setFlipEyesForAsset(false);
        }

        m_assetPath = path;
        // Worked out before loadMetaInfo, which creates the missing sidecar. Detection by aspect
        // ratio is thus a matter of the first opening: once a sidecar exists, or when the name
        // already tells the layout, the ratio reported by the renderer is ignored. The result is
        // kept in a member because that report can come after this method has returned.
        m_aspectAutoDetection = !QFile::exists(path + QStringLiteral(".vtr")) && !sideBySide && !topBottom;
        try {
            // In each branch the kind is set first, since isModel decides how mouse input is
            // handled and which keys a sidecar holds. The layout comes before the load call, so
            // the renderer has its options when it starts on the file. For a video the same holds
            // for the pause state taken from autoplay.
            switch (type) {
            case SceneController::FileType::Image:
                setSceneKind(false, false);
                setLayout(sideBySide, topBottom, stretch);
                m_renderer->loadStereoImage(assetFilePath());
                break;
            case SceneController::FileType::Video:
                setSceneKind(false, true);
                setLayout(sideBySide, topBottom, stretch);
                if (m_video)
                    m_video->setPaused(!m_config.autoplay);
                m_renderer->loadVideo(assetFilePath());
                break;
            case SceneController::FileType::Model:
                setSceneKind(true, false);
                setLayout(false, false, false);
                m_renderer->loadModel(assetFilePath());
                break;
            // An extension of no known kind is dropped without a message. The asset path is
            // cleared so that a later restart of the video finds nothing to load, and no sidecar
            // is created beside the file.
            case SceneController::FileType::Other:
                m_assetPath.clear();
                return;
            }
        } catch (const std::exception& error) {
            qWarning() << "Cannot open" << path << ":" << error.what();
            // The sidecar path was emptied above and is not set again on this way out, so later
            // changes in the menu are not written beside a file that did not open. The wait cursor
            // is taken back here because a load that threw may not report its end.
            m_assetPath.clear();
            setLoading(false);
            showWarning(QStringLiteral("Cannot Open File"),
                        QStringLiteral("The file could not be opened.\n\nPath: %1\n\n%2")
                            .arg(path, QString::fromLocal8Bit(error.what())));
            return;
        }
        loadMetaInfo(path);
    }

    // Takes over the per-asset values of the sidecar beside the asset, or creates it.
    void loadMetaInfo(const QString& assetPath)
    {
        // From here on the asset has a current sidecar, and changes in the menu are saved to it.
        // The path is formed by appending to the full name: clip.mp4 gets clip.mp4.vtr, so
        // clip.mp4 and clip.png in one folder keep separate values.
        m_sidecarPath = assetPath + QStringLiteral(".vtr");
        m_sidecarWriteWarned = false;
        // A new sidecar receives the values in force at this moment: the defaults, and for
        // pictures and videos the layout guessed from the name.
        if (!QFile::exists(m_sidecarPath)) {
            saveMetaInfo();
            return;
        }
        QFile file(m_sidecarPath);
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            qWarning() << "Failed to open Meta Info file for reading:" << m_sidecarPath;
            return;
        }
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
        // A file that is not a JSON object is left untouched here and the values stay as openFile
        // set them. The path remains current, however, so the next change in the menu replaces the
        // file.
        if (!document.isObject()) {
            qWarning() << "Invalid Meta Info JSON in file:" << m_sidecarPath;
            return;
        }
        if (!m_misc)
            return;
        // The values come from the file: writing them back while taking them over is not needed.
        const QJsonObject json = document.object();
        // Every setter below can trigger a save through its signal. Without this flag the first
        // one would write the file while the other values are still defaults. It must be lowered
        // again on each way out, so no return may be added between here and the end of the block.
        m_readingMetaInfo = true;
        // A missing key leaves the value as it is; a key of the wrong type takes the fallback
        // given in the call. With "contrast" absent the contrast stays at the menu's default, with
        // "contrast" as text it becomes 0.5.
        if (json.contains("ev_gain"))
            m_misc->setEvGain(float(json.value("ev_gain").toDouble(0.0)));
        if (json.contains("light_intensity"))
            m_misc->setLightIntensity(float(json.value("light_intensity").toDouble(0.5)));
        if (json.contains("contrast"))
            m_misc->setContrast(float(json.value("contrast").toDouble(0.5)));
        // A model has no stereo layout, so these keys are skipped even when the file has them.
        if (!isModel()) {
            if (json.contains("side_by_side"))
                m_misc->setSideBySide(json.value("side_by_side").toBool(false));
            if (json.contains("top_bottom"))
                m_misc->setTopBottom(json.value("top_bottom").toBool(false));
            if (json.contains("stretch"))
                m_misc->setStretch(json.value("stretch").toBool(false));
            if (json.contains("flip_eyes"))
                m_misc->setFlipEyesForAsset(json.value("flip_eyes").toBool(false));
        }
        m_readingMetaInfo = false;
    }

    // Rewrites the current asset's sidecar from the current values, atomically: a failed write
    // leaves the old file, and is reported once per asset.
    void saveMetaInfo()
    {
        // The three cases in which nothing may be written: no asset is current, the values are
        // just being read from the file, or there is no controller to take them from.
        if (m_sidecarPath.isEmpty() || m_readingMetaInfo || !m_misc)
            return;
        // Built from nothing and not merged with the old file, so a key that is not inserted here
        // disappears at the next save. A new per-asset value has to be added here, in loadMetaInfo
        // and to the resets in openFile.
        QJsonObject json;
        json.insert("contrast", double(m_misc->contrast()));
        json.insert("ev_gain", double(m_misc->evGain()));
        json.insert("light_intensity", double(m_misc->lightIntensity()));
        if (!isModel()) {
            json.insert("side_by_side", m_misc->sideBySide());
            json.insert("top_bottom", m_misc->topBottom());
            json.insert("stretch", m_misc->stretch());
            json.insert("flip_eyes", m_misc->flipEyesForAsset());
        }
        QString error;
        // The write stands first in the condition so that it is tried on every call; the flag
        // merely silences repeated messages. With the flag tested first, one failure would stop
        // all later saves for this asset.
        if (!m_writeFile(m_sidecarPath, QJsonDocument(json).toJson(QJsonDocument::Indented), &error) &&
            !m_sidecarWriteWarned) {
            m_sidecarWriteWarned = true;
            qWarning() << "Failed to open Meta Info file for writing:" << m_sidecarPath << error;
        }
    }

    // The renderer's reports. A value of an unexpected type is reported and dropped: it must not
    // leave through the renderer's frame or a Qt slot.
    void handleRendererNotification(std::string_view name, std::any value)
    {
        // any_cast demands the exact type: a double sent as auto_focus_distance throws although it
        // would convert to float. A name that is not listed falls through without a message.
        try {
            if (name == "auto_focus_distance") {
                setFocusFromDistance(std::any_cast<float>(value));
            } else if (name == "scene_loaded") {
                frameLoadedScene();
            } else if (name == "is_loading") {
                setLoading(std::any_cast<bool>(value));
            } else if (name == "update_stereo_mode_based_on_aspect_ratio") {
                const float ratio = std::any_cast<float>(value);
                // Both flags are set on each report, so a ratio between the thresholds clears
                // both. With thresholds of 3 and 1, for example, a ratio of 3.56 means side by
                // side, 0.89 means top and bottom, and 1.78 means neither. The setters save the
                // result through their signals once the sidecar is current.
                if (m_aspectAutoDetection && m_misc) {
                    qWarning() << "Using Aspect Ratio stereo content auto detection";
                    m_misc->setSideBySide(ratio >= m_config.sideBySideThreshold);
                    m_misc->setTopBottom(ratio <= m_config.topBottomThreshold);
                }
            } else if (name == "video_duration") {
                const double seconds = std::any_cast<double>(value);
                if (m_video)
                    m_video->setDuration(seconds);
            } else if (name == "current_video_timestamp") {
                const double seconds = std::any_cast<double>(value);
                if (m_video)
                    m_video->setCurrentTimestamp(seconds);
            } else if (name == "video_decoder_running") {
                const bool running = std::any_cast<bool>(value);
                if (m_video)
                    m_video->setIsDecoding(running);
            }
        } catch (const std::bad_any_cast&) {
            qWarning() << "Renderer notification" << QByteArray(name.data(), qsizetype(name.size()))
                       << "carries a value of an unexpected type:" << value.type().name();
        }
    }

    // Camera flip = the global flip, reversed by the current asset's own.
    void updateEyeFlip()
    {
        const bool global = m_cameraController && m_cameraController->flipped();
        const bool asset = m_misc && m_misc->flipEyesForAsset();
        // Inequality of two flags acts as exclusive or: global on and asset off flips, and both on
        // cancel each other out.
        m_camera.flipped = global != asset;
    }

    void pushImageTransform()
    {
        m_renderer->setOption("image_zoom", m_picture.zoom);
        m_renderer->setOption("image_translation",
                              std::array<float, 2>{m_picture.translation.x, m_picture.translation.y});
    }

    // Focus plane from the menu's focus position and pop-out; the eye distance follows it when
    // the menu says so.
    void updateStereoSeparation()
    {
        if (!m_cameraController)
            return;
        // The menu's focus distance is a percentage and not a length. With near 1, far 101, focus
        // 50 and pop-out 10, the plane lies at 1 + 100 × 0.5 = 51, pushed out by a tenth to 56.1.
        // With a divider of 30 the eye distance becomes 1.87.
        const float plane =
            focusPlaneDistance(m_camera.nearPlane.get(), m_camera.farPlane.get(),
                               m_cameraController->focusDistance(), m_cameraController->popOut());
        m_camera.convergenceDistance = plane;
        // The eye distance is set on the menu's controller and not on the camera; the camera's
        // interocular distance follows through the eyeDistanceChanged connection, so menu and
        // camera show the same value.
        if (m_cameraController->separationBasedOnFocusDistance())
            m_cameraController->setEyeDistance(
                plane / float(m_cameraController->separationBasedOnFocusDistanceDivider()));
    }

    void setFocusFromDistance(float distance)
    {
        // The way back from a distance to the menu's percentage, held between 0 and 100 for points
        // outside the near and far planes. Setting it leads through focusDistanceChanged to
        // updateStereoSeparation, which applies the pop-out and moves the camera's plane.
        if (m_cameraController)
            m_cameraController->setFocusDistance(
                focusPercentForDistance(m_camera.nearPlane.get(), m_camera.farPlane.get(), distance));
    }

    // The first camera mapping whose buttons are exactly the held ones and whose modifiers are
    // exactly the event's.
    CameraAction cameraActionFor(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers) const
    {
        for (const CameraMapping& mapping : m_config.cameraMappings) {
            // The buttons are joined into one mask, so their order in the configuration does not
            // matter. Left and right are 1 and 2 and give 3, which matches when both are held and
            // not when just one of them is. With several matching mappings the earlier one in the
            // list wins.
            int mapped = 0;
            for (int button : mapping.buttons)
                mapped |= button;
            if (mapped == int(buttons) && mapping.modifiers == int(modifiers))
                return mapping.action;
        }
        return CameraAction::None;
    }

    void handleMouseEvent(QMouseEvent* event)
    {
        if (isModel())
            navigateModel(event);
        else
            panPicture(event);
    }

    void handleScrollEvent(QWheelEvent* event)
    {
        if (isModel())
            dollyModel(event);
        else
            zoomPicture(event);
    }

    void navigateModel(QMouseEvent* event)
    {
        if (!m_renderer)
            return;
        // Forwarded before the hover test, so the renderer also sees the events that the focus
        // area keeps for itself.
        m_renderer->forwardMouseEvent(event);
        // The focus area owns a drag that starts on its frame.
        if (m_renderer->isFocusAreaHovered())
            return;
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            pressOnModel(event);
            break;
        case QEvent::MouseButtonRelease:
            releaseOnModel();
            break;
        case QEvent::MouseMove:
            moveOverModel(event);
            break;
        default:
            break;
        }
    }

    void dollyModel(QWheelEvent* event)
    {
        if (!m_renderer || !m_scene || !m_cameraController)
            return;
        const bool forward = event->angleDelta().y() > 0;
        // The wheel moves toward the 3D point under the cursor, but the step and its limits are
        // measured from the scene's centre. The target has to be set before dolly, which takes its
        // direction from it.
        m_camera.target = m_renderer->cursorPosition();
        const float nearPlane = m_camera.nearPlane.get();
        const float farPlane = m_camera.farPlane.get();
        // The point in focus is noted before the eye moves, so that the focus can stay on it. With
        // near 1, far 101 and focus 20 it lies 21 units ahead; after moving 5 units straight
        // toward it 16 remain, and the focus becomes (16 - 1) / 100 = 15 percent. With automatic
        // focus on, the renderer reports the distance instead.
        const glm::vec3 focusPoint =
            m_camera.position.get() +
            m_camera.viewDirection.get() *
                (nearPlane + (farPlane - nearPlane) * m_cameraController->focusDistance() * 0.01f);
        const float distanceToCenter = glm::length(m_camera.position.get() - m_renderer->sceneCenter());
        const std::optional<float> distance =
            dollyDistance(distanceToCenter, m_renderer->sceneExtent(), m_scene->zoomAmount(), forward);
        // No value means that the notch would pass a limit or that there is no scene to measure;
        // eye and focus then stay where they are.
        if (!distance)
            return;
        m_camera.dolly(*distance);
        if (!m_cameraController->autoFocus())
            setFocusFromDistance(glm::length(focusPoint - m_camera.position.get()));
    }

    // Where sidecar files are written; the default writes atomically.
    void setFileWriter(FileWriter writer) { m_writeFile = std::move(writer); }

    tvk::OrbitalStereoCamera& camera() { return m_camera; }
    Renderer* renderer() const { return m_renderer.get(); }
    WindowEventWatcher* eventWatcher() const { return m_eventWatcher.get(); }
    QFileDialog* rootFolderDialog() const { return m_dialog; }
    const AppConfig& config() const { return m_config; }
    const std::shared_ptr<tvk::ModelNavParameters>& navParameters() const { return m_navParameters; }
    const PictureView& pictureView() const { return m_picture; }
    const QString& sidecarPath() const { return m_sidecarPath; }
    bool orbitFlipped() const { return s_orbitFlipped; }

private:
    // Installs the configured keys as the main window's key mappings.
    void installKeyMappings()
    {
        std::vector<KeyMapping> mappings;
        for (const ConfigKeyMapping& configured : m_config.keyMappings) {
            // An unknown action name gives an empty function and is left out. Installed all the
            // same, it would use up the key without effect; left out, the key still reaches the
            // window's own keys and the side menu.
            if (std::function<void()> action = keyAction(configured.action))
                mappings.push_back({configured.key, configured.modifiers, std::move(action)});
        }
        m_mainWindow->setKeyMappings(mappings);
    }

    // Copies the screenshot the renderer hands over to the clipboard.
    void takeScreenshot()
    {
        if (!m_renderer)
            return;
        m_renderer->screenshot([](const unsigned char* rgba, unsigned width, unsigned height) {
            // The image wraps the renderer's pixels without copying them, with rows of width × 4
            // bytes and no padding, which makes 7680 bytes at a width of 1920. It must therefore
            // not be kept beyond this callback.
            const QImage image(rgba, int(width), int(height), int(width) * 4, QImage::Format_RGBA8888);
            QGuiApplication::clipboard()->setPixmap(QPixmap::fromImage(image), QClipboard::Clipboard);
        });
    }

    void loadJSONConfig()
    {
        QByteArray content;
        const bool read = readConfigFile(QString::fromLatin1(configPath), content) == ConfigFileRead::Read;
        // A file that could not be read is passed on as no value and not as empty text, so that
        // the parser can tell the two apart.
        m_config = parseAppConfig(read ? std::optional(content) : std::nullopt);
        if (m_config.rootFolder)
            setRootFolder(*m_config.rootFolder);
        installKeyMappings();
    }

    // The frame position that centres a window on the main window's frame; its frame is taken to
    // be as thick as the main window's, the only one known before it is shown.
    QPoint centredOnMainWindow(QWidget* window) const
    {
        // The dialog gets its final size first, as the position depends on it. If the main window
        // is 1920 × 1080 inside and 1922 × 1110 with its frame, a dialog of 800 × 600 is counted
        // as 802 × 630, and that larger rectangle is centred.
        window->adjustSize();
        const QRect mainFrame = m_mainWindow->frameGeometry();
        QRect frame(QPoint(), window->size() + (mainFrame.size() - m_mainWindow->size()));
        frame.moveCenter(mainFrame.center());
        return frame.topLeft();
    }

    // A missing or unreadable root folder is shown so by the menu, and named in the log.
    void setRootFolder(const QString& path)
    {
        // Both checks merely write to the log. The path goes to the menu in either case, so a
        // folder on a drive that is not connected stays configured.
        if (!QFileInfo(path).isDir())
            qWarning() << "The root folder" << path << "does not exist";
        else if (!SceneController::canListFolder(path))
            qWarning() << "The root folder" << path << "cannot be read";
        if (m_scene)
            m_scene->setRootFolder(QUrl::fromLocalFile(path));
    }

    void connectShell()
    {
        // The renderer is moved out of the member before it is destroyed. Anything that runs
        // during its destruction, such as a camera change or an option from the menu, finds
        // m_renderer null and skips it, instead of calling into a half-destroyed object.
        QObject::connect(m_eventWatcher.get(), &WindowEventWatcher::close, [this] {
            std::unique_ptr<Renderer> renderer = std::move(m_renderer);
            renderer.reset();
            QCoreApplication::quit();
        });
        QObject::connect(m_eventWatcher.get(), &WindowEventWatcher::scrollEvent,
                         [this](QWheelEvent* event) { handleScrollEvent(event); });
        QObject::connect(m_eventWatcher.get(), &WindowEventWatcher::mouseEvent,
                         [this](QMouseEvent* event) { handleMouseEvent(event); });
        QObject::connect(m_mainWindow, &MainWindow::onScreenshot, [this] { takeScreenshot(); });
        // Posted, not sent: the event is handled once the menu's own handler has returned to the
        // event loop. The event queue takes over the QCloseEvent and deletes it.
        QObject::connect(m_mainWindow->sideMenu(), &SideMenu::onClose,
                         [this] { QCoreApplication::postEvent(m_mainWindow, new QCloseEvent()); });
        if (QWindow* renderWindow = m_mainWindow->renderWindow()) {
            QObject::connect(renderWindow, &QWindow::widthChanged, [this] { updateAspectRatio(); });
            QObject::connect(renderWindow, &QWindow::heightChanged, [this] { updateAspectRatio(); });
        }
    }

    void connectControllers()
    {
        if (m_cameraController) {
            CameraController* camera = m_cameraController;
            // The braced list works because both signals have the same pointer type. A signal with
            // a different parameter list needs a connection of its own, as the two after it have.
            for (auto signal : {&CameraController::focusDistanceChanged, &CameraController::popOutChanged})
                QObject::connect(camera, signal, [this] { updateStereoSeparation(); });
            QObject::connect(camera, &CameraController::separationBasedOnFocusDistanceChanged,
                             [this] { updateStereoSeparation(); });
            QObject::connect(camera, &CameraController::separationBasedOnFocusDistanceDividerChanged,
                             [this] { updateStereoSeparation(); });
            // The camera property raises projectionChanged by itself where needed, so no explicit
            // call to the renderer is made from here.
            QObject::connect(camera, &CameraController::fovChanged,
                             [this](float fov) { m_camera.verticalFieldOfView = fov; });
            QObject::connect(camera, &CameraController::flippedChanged, [this] {
                updateEyeFlip();
                saveMetaInfo();
            });
            QObject::connect(camera, &CameraController::eyeDistanceChanged,
                             [this](float distance) { m_camera.interocularDistance = distance; });
            QObject::connect(camera, &CameraController::displayModeChanged,
                             [this](CameraController::DisplayMode mode) {
                                 // Converted by number through int, so the display modes of the
                                 // menu and of the renderer must keep the same values.
                                 setOption("display_mode", tvk::DisplayMode(int(mode)));
                             });
            QObject::connect(camera, &CameraController::stereoModeChanged,
                             [this](CameraController::StereoMode mode) {
                                 m_camera.mode = tvk::StereoCamera::Mode(int(mode));
                             });
            // The focus area is shown when it is both wanted and automatic focus is on. Either
            // half can change alone, so this handler and the one for autoFocusChanged each combine
            // the new value with the current state of the other.
            QObject::connect(camera, &CameraController::showAutoFocusAreaChanged, [this](bool show) {
                setOption("show_focus_area", show && m_cameraController->autoFocus());
            });
            QObject::connect(camera, &CameraController::showFocusPlaneChanged,
                             [this](bool show) { setOption("show_focus_plane", show); });
            QObject::connect(camera, &CameraController::autoFocusChanged, [this](bool autoFocus) {
                setOption("auto_focus", autoFocus);
                setOption("show_focus_area", m_cameraController->showAutoFocusArea() && autoFocus);
            });
            QObject::connect(camera, &CameraController::viewAll, [this] {
                if (m_renderer)
                    m_renderer->viewAll();
                resetImageView();
            });
        }
        if (m_misc) {
            MiscController* misc = m_misc;
            QObject::connect(misc, &MiscController::flipEyesForAssetChanged, [this] {
                updateEyeFlip();
                saveMetaInfo();
            });
            QObject::connect(misc, &MiscController::frustumViewEnabledChanged,
                             [this](bool enabled) { setOption("frustum_view_enabled", enabled); });
            QObject::connect(misc, &MiscController::wireframeEnabledChanged,
                             [this](bool enabled) { setOption("wireframe_enabled", enabled); });
            QObject::connect(misc, &MiscController::showRenderStatsChanged,
                             [this](bool show) { setOption("show_render_stats", show); });
            // A per-asset value: the renderer follows it and the sidecar keeps it.
            const auto perAsset = [this, misc]<typename T>(void (MiscController::*signal)(T),
                                                           const char* option) {
                // T is deduced from the signal, so the renderer receives the option in precisely
                // the type the signal carries. The option name is captured as a pointer and must
                // be a string literal or live equally long. The value is sent before the save, so
                // the picture follows even when the file cannot be written.
                QObject::connect(misc, signal, [this, option](T value) {
                    setOption(option, value);
                    saveMetaInfo();
                });
            };
            perAsset(&MiscController::sideBySideChanged, "side_by_side");
            perAsset(&MiscController::topBottomChanged, "top_bottom");
            perAsset(&MiscController::stretchChanged, "stretch");
            perAsset(&MiscController::evGainChanged, "ev_gain");
            perAsset(&MiscController::lightIntensityChanged, "light_intensity");
            perAsset(&MiscController::contrastChanged, "contrast");
        }
        if (m_video) {
            QObject::connect(m_video, &VideoController::pausedChanged,
                             [this](bool paused) { setOption("pause_video", paused); });
            // The menu's buttons use the slow offset from the configuration as it is when they are
            // pressed. The fast offset is reached through the key actions alone.
            QObject::connect(m_video, &VideoController::seekForward,
                             [this] { setOption("seek_forward", m_config.slowSeekOffset); });
            QObject::connect(m_video, &VideoController::seekBackward,
                             [this] { setOption("seek_backward", m_config.slowSeekOffset); });
            QObject::connect(m_video, &VideoController::seekAt,
                             [this](double seconds) { setOption("seek_at", seconds); });
        }
        if (m_cursor) {
            QObject::connect(
                m_cursor, &CursorController::displayModeChanged, [this](tvk::CursorDisplayMode mode) {
                    // The renderer's cursor is hidden in one mode, when the system cursor is to be
                    // the sole one; the other modes keep it visible.
                    if (m_renderer)
                        m_renderer->setCursorVisible(mode != tvk::CursorDisplayMode::SystemCursorOnly);
                });
            QObject::connect(m_cursor, &CursorController::cursorChanged,
                             [this](tvk::CursorType type) { setOption("cursor_type", type); });
            QObject::connect(m_cursor, &CursorController::cursorScaleChanged,
                             [this](float scale) { setOption("cursor_scale_factor", scale); });
            QObject::connect(m_cursor, &CursorController::cursorTintChanged,
                             [this](const QColor& color) { setOption("cursor_color", colorOption(color)); });
        }
        if (m_scene) {
            QObject::connect(m_scene, &SceneController::OpenLoadModelDialog,
                             [this] { openRootFolderDialog(); });
            QObject::connect(m_scene, &SceneController::OpenFile, [this](const QUrl& url) { openFile(url); });
        }
    }

    // The renderer's state from the menu, right after it came into being.
    void pushInitialOptions()
    {
        // The connections pass on later changes only, so the starting values have to be sent once.
        // They go through setOption with the same names and types as in connectControllers; a new
        // option usually needs a line in both places.
        if (m_misc) {
            setOption("frustum_view_enabled", m_misc->frustumViewEnabled());
            setOption("wireframe_enabled", m_misc->wireframeEnabled());
        }
        if (m_cameraController) {
            setOption("show_focus_area", m_cameraController->showAutoFocusArea());
            setOption("show_focus_plane", m_cameraController->showFocusPlane());
            setOption("auto_focus", m_cameraController->autoFocus());
            setOption("display_mode", tvk::DisplayMode(int(m_cameraController->displayMode())));
        }
        if (m_cursor) {
            setOption("cursor_color", colorOption(m_cursor->cursorTint()));
            setOption("cursor_scale_factor", m_cursor->scaleFactor());
            setOption("cursor_type", tvk::CursorType(int(m_cursor->cursor())));
        }
        if (m_misc) {
            setOption("show_render_stats", m_misc->showRenderStats());
            setOption("ev_gain", m_misc->evGain());
            setOption("light_intensity", m_misc->lightIntensity());
            setOption("contrast", m_misc->contrast());
        }
        if (m_video)
            setOption("pause_video", m_video->paused());
    }

    template <typename T> void setOption(std::string_view name, T value)
    {
        // Dropped when there is no renderer, which is the normal state between closing the window
        // and the end of the loop. The value is stored in the std::any in its own type without
        // conversion, so a caller that changes float to double also changes what the renderer has
        // to ask for.
        if (m_renderer)
            m_renderer->setOption(name, std::any(std::move(value)));
    }

    static std::array<float, 4> colorOption(const QColor& color)
    {
        // Red, green, blue and alpha, each from 0 to 1: opaque red becomes {1, 0, 0, 1}.
        return {float(color.redF()), float(color.greenF()), float(color.blueF()), float(color.alphaF())};
    }

    static bool containsAny(const QString& name, const QStringList& parts)
    {
        for (const QString& part : parts) {
            // Upper and lower case count, and the part may stand anywhere in the name, not just at
            // its end. With "_sbs" in the list, "clip_sbs_v2.mp4" matches and "clip_SBS.mp4" does
            // not. An empty list matches nothing.
            if (name.contains(part, Qt::CaseSensitive))
                return true;
        }
        return false;
    }

    // The loaders take the path's bytes in the file system's own encoding (UTF-8 here), so names
    // outside ASCII open as they are.
    std::filesystem::path assetFilePath() const
    {
        return std::filesystem::path(QFile::encodeName(m_assetPath).toStdString());
    }

    bool isModel() const { return m_scene && m_scene->isModel(); }

    void setSceneKind(bool model, bool video)
    {
        if (!m_scene)
            return;
        m_scene->setIsModel(model);
        m_scene->setIsVideo(video);
    }

    void setLayout(bool sideBySide, bool topBottom, bool stretch)
    {
        if (!m_misc)
            return;
        m_misc->setSideBySide(sideBySide);
        m_misc->setTopBottom(topBottom);
        m_misc->setStretch(stretch);
    }

    // The wait cursor shows while the renderer loads.
    void setLoading(bool loading)
    {
        // Qt keeps override cursors on a stack, so each one set needs one restore. The remembered
        // state makes repeated reports harmless: true, true, false sets the wait cursor once and
        // removes it once. An end without a start, as after a failed open, restores nothing.
        const bool wasLoading = m_loadingCursor;
        if (m_scene)
            m_scene->setIsLoading(loading);
        if (loading && !wasLoading) {
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
            m_loadingCursor = true;
        } else if (!loading && wasLoading) {
            QGuiApplication::restoreOverrideCursor();
            m_loadingCursor = false;
        }
    }

    // Non-blocking: the box may come up from inside a renderer call or a QML handler.
    static void showWarning(const QString& title, const QString& text)
    {
        // The box has no parent and no owner here; the attribute makes it delete itself when it is
        // closed.
        auto* box = new QMessageBox(QMessageBox::Warning, title, text, QMessageBox::Ok);
        box->setAttribute(Qt::WA_DeleteOnClose);
        box->show();
    }

    void frameLoadedScene()
    {
        if (!m_renderer)
            return;
        const glm::vec3 center = m_renderer->sceneCenter();
        const glm::vec3 extent = m_renderer->sceneExtent();
        // For a scene of size 2 × 2 × 2, a field of view of 60 degrees and a window wider than
        // high, the bounding sphere has radius 1.73 and the eye stands 1.73 × 1.05 / 0.5 = 3.64 in
        // front of the centre. The far plane comes to 10 and the near plane to 0.01.
        const SceneFraming framing =
            frameScene(center, extent, m_renderer->cameraAspectRatio(), m_renderer->cameraFieldOfView());
        m_camera.position = framing.position;
        m_camera.setViewDirection(center - framing.position);
        m_camera.farPlane = framing.farPlane;
        m_camera.nearPlane = framing.nearPlane;
        m_camera.setUpVector(glm::vec3(0.0f, 1.0f, 0.0f));
        // The shared parameters are filled in before modelChanged announces them below, as the
        // navigation reads this same object.
        m_navParameters->min = center - extent;
        m_navParameters->max = center + extent;
        m_navParameters->pivot = center;
        // Must come after the near and far planes are set, since the percentage is measured
        // between them. In the example above the centre is 3.64 away, which makes (3.64 - 0.01) /
        // 9.99, about 36 percent.
        setFocusFromDistance(glm::length(center - m_camera.position.get()));
        if (m_spacemouse)
            m_spacemouse->modelChanged();
    }

    void resetImageView()
    {
        m_picture = PictureView{};
        m_lastPanPosition = glm::vec2(0.0f);
        m_panning = false;
        // The state is reset even without a renderer; just the push is skipped, as
        // pushImageTransform uses the renderer untested.
        if (m_renderer)
            pushImageTransform();
    }

    void pressOnModel(QMouseEvent* event)
    {
        // For a press, buttons() already includes the button that went down, so a two-button
        // mapping starts when the second one is pressed. The action is remembered because a
        // release event no longer holds the button.
        m_mouseAction = cameraActionFor(event->buttons(), event->modifiers());
        if (m_mouseAction == CameraAction::rotateAroundCursor ||
            m_mouseAction == CameraAction::rotateAroundCenter) {
            m_rotating = true;
            // The last position may be stale when the drag begins. The first move merely stores a
            // new starting point, so the camera does not jump.
            m_skipNextMove = true;
            if (m_mouseAction == CameraAction::rotateAroundCursor) {
                // The system cursor is hidden and its place on the screen remembered, so that
                // releaseOnModel can put it back where the drag began. The orbit centre is taken
                // once, here, and stays fixed during the drag; read again on every move, it would
                // wander with the cursor.
                m_cursorLocked = true;
                replaceOverrideCursor(Qt::BlankCursor);
                m_savedCursorPosition = QCursor::pos();
                setOption("cursor_locked", true);
                m_camera.orbitCenter = m_renderer->cursorPosition();
            } else {
                m_camera.orbitCenter = m_renderer->sceneCenter();
            }
        } else if (event->button() == Qt::RightButton && m_cameraController &&
                   !m_cameraController->autoFocus() && (event->modifiers() & Qt::ControlModifier)) {
            // Ctrl with the right button puts the focus on the point under the cursor. It is
            // reached when no rotation mapping took the press, and not with automatic focus, which
            // would soon overwrite the value.
            setFocusFromDistance(glm::length(m_renderer->cursorPosition() - m_camera.position.get()));
        }
    }

    void releaseOnModel()
    {
        if (m_mouseAction == CameraAction::rotateAroundCursor ||
            m_mouseAction == CameraAction::rotateAroundCenter) {
            m_rotating = false;
            if (m_cursorLocked) {
                m_cursorLocked = false;
                setOption("cursor_locked", false);
                // The cursor on top of the stack is removed only if it is the blank one, so a wait
                // cursor set by setLoading during the drag is not taken away by mistake.
                if (QGuiApplication::overrideCursor() &&
                    QGuiApplication::overrideCursor()->shape() == Qt::BlankCursor)
                    QGuiApplication::restoreOverrideCursor();
                QCursor::setPos(m_savedCursorPosition);
            }
        }
        m_mouseAction = CameraAction::None;
    }

    void moveOverModel(QMouseEvent* event)
    {
        const QPoint position = event->position().toPoint();
        if (m_skipNextMove) {
            m_skipNextMove = false;
            m_lastMousePosition = position;
            return;
        }
        QWindow* window = m_mainWindow->renderWindow();
        if (!window || window->width() <= 0 || window->height() <= 0)
            return;
        const float k = m_scene ? mouseSensitivityFactor(m_scene->mouseSensitivity()) : 1.0f;
        // Movement is measured as a fraction of the window, so the same sweep turns the camera
        // equally far at any window size.
        const float dx = float(position.x() - m_lastMousePosition.x()) / float(window->width());
        float dy = float(position.y() - m_lastMousePosition.y()) / float(window->height());
        if (m_rotating) {
            // Once the camera has gone over the top, up and down are exchanged on screen. The
            // vertical movement is then reversed, and orbit reports each further turn-over, which
            // switches the state back.
            if (s_orbitFlipped)
                dy = -dy;
            // Ten radians for the full width: 192 pixels in a window 1920 wide are 0.1 of it and
            // turn the camera by 1 radian, about 57 degrees. The mouse sensitivity is not applied
            // here; it scales the translation below.
            if (m_camera.orbit(dx * 10.0f, dy * 10.0f))
                s_orbitFlipped = !s_orbitFlipped;
        }
        for (const CameraMapping& mapping : m_config.cameraMappings) {
            // Translation is looked up anew on each move and not through m_mouseAction. The
            // modifiers must match exactly, but the mapping's buttons need only be among those
            // held, so a drag can rotate and translate at once.
            if (mapping.action != CameraAction::translation || mapping.modifiers != int(event->modifiers()))
                continue;
            bool held = true;
            for (int button : mapping.buttons)
                held = held && (event->buttons() & Qt::MouseButton(button));
            if (!held)
                continue;
            // The step grows with the convergence distance: with the focus plane twice as far
            // away, the same drag moves the camera twice as far.
            const float t = std::tan(m_camera.verticalFieldOfView.get() * 0.017453292f) *
                            m_camera.convergenceDistance.get();
            const float h = t * dx * k;
            const float v = t * m_camera.aspectRatio.get() * -dy * k;
            const glm::vec3 up = m_camera.upVector.get();
            const glm::vec3 right = glm::normalize(glm::cross(m_camera.viewDirection.get(), up));
            // Subtracted so that the scene follows the pointer: a drag to the right moves the
            // camera to the left. The eye shifts and the view direction stays as it is.
            m_camera.position = m_camera.position.get() - (right * h + up * v);
            break;
        }
        // Stored on every completed move, also without a drag, so the next difference covers one
        // step and not the way since the last drag.
        m_lastMousePosition = position;
    }

    // The pointer in normalised window coordinates, -1 to 1 across the render window.
    std::optional<glm::vec2> normalisedPosition(const QPointF& position) const
    {
        QWindow* window = m_mainWindow->renderWindow();
        if (!window || window->width() <= 0 || window->height() <= 0)
            return std::nullopt;
        // In a window 1920 wide, x = 0 gives -1, 960 gives 0 and 1440 gives 0.5. The vertical axis
        // points down, with -1 at the top edge.
        return glm::vec2(float(position.x()) * 2.0f / float(window->width()) - 1.0f,
                         float(position.y()) * 2.0f / float(window->height()) - 1.0f);
    }

    void panPicture(QMouseEvent* event)
    {
        const std::optional<glm::vec2> pointer = normalisedPosition(event->position());
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_mouseAction = cameraActionFor(event->buttons(), event->modifiers());
            // Panning is offered for an enlarged picture only. At the window fit there is nothing
            // outside to bring in, and zoomPicture puts the translation back to zero there.
            if (m_mouseAction == CameraAction::translation && m_picture.zoom > 1.0f && pointer) {
                m_panning = true;
                m_lastPanPosition = *pointer;
                replaceOverrideCursor(Qt::ClosedHandCursor);
            }
            break;
        case QEvent::MouseButtonRelease:
            if (m_mouseAction == CameraAction::translation && m_panning) {
                m_panning = false;
                QGuiApplication::restoreOverrideCursor();
            }
            m_mouseAction = CameraAction::None;
            break;
        case QEvent::MouseMove:
            if (m_panning && pointer) {
                // Pointer and translation use the same units, so the difference is added as it is
                // and the picture stays under the pointer: from 0.2 to 0.5 shifts it by 0.3.
                m_picture.translation += *pointer - m_lastPanPosition;
                m_lastPanPosition = *pointer;
                pushImageTransform();
            }
            break;
        default:
            break;
        }
    }

    void zoomPicture(QWheelEvent* event)
    {
        const std::optional<glm::vec2> pointer = normalisedPosition(event->position());
        // The wheel is ignored during a drag, as zooming out could re-centre the picture while the
        // hand still holds it.
        if (m_panning || !pointer)
            return;
        // Named in full because this method hides the free function of the same name. From the
        // window fit, one notch forward at x = 0.5 gives zoom 1.1 and a translation of 0.5 - 0.5 ×
        // 1.1 = -0.05, which leaves the point under the pointer in place.
        const PictureView zoomed =
            tvk::qt::zoomPicture(m_picture, pointer->x, pointer->y, event->angleDelta().y() > 0);
        if (zoomed.zoom == m_picture.zoom && zoomed.translation == m_picture.translation)
            return;
        m_picture = zoomed;
        pushImageTransform();
    }

    static void replaceOverrideCursor(Qt::CursorShape shape)
    {
        // Empties the whole stack, so that one restore at the end of the drag brings back the
        // normal cursor.
        while (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
        QGuiApplication::setOverrideCursor(shape);
    }

    // The effect of a configured key action; nothing for an unknown name.
    std::function<void()> keyAction(const QString& name)
    {
        // Makes an action that logs its name and emits one of the scene controller's signals. The
        // controller is tested when the key is pressed, not when the action is built, and the
        // message is held as a pointer, so it must be a literal.
        const auto signal = [this](const char* message, void (SceneController::*emitted)()) {
            return [this, message, emitted] {
                qWarning() << message;
                if (m_scene)
                    Q_EMIT(m_scene->*emitted)();
            };
        };
        // Seeking by key goes straight to the renderer and does nothing unless a video is open.
        // The offset is read at the time of the key press.
        const auto seek = [this](const char* message, bool forward, bool fast) {
            return [this, message, forward, fast] {
                qWarning() << message;
                if (!m_renderer || !m_scene || !m_scene->isVideo())
                    return;
                const double offset = fast ? m_config.fastSeekOffset : m_config.slowSeekOffset;
                if (forward)
                    m_renderer->seekForward(offset);
                else
                    m_renderer->seekBackward(offset);
            };
        };
        if (name == "next_folder")
            return signal("NextFolder Action", &SceneController::nextFolder);
        if (name == "prev_folder")
            return signal("PrevFolder Action", &SceneController::prevFolder);
        if (name == "next_item")
            return signal("NextItem Action", &SceneController::nextItem);
        if (name == "prev_item")
            return signal("PrevItem Action", &SceneController::prevItem);
        // Folders are counted from 0 and items from 1, but both signals carry an index from 0:
        // folder_3 selects folder 3, while item_3 selects item 2. The accepted names run from
        // folder_0 to folder_9 and from item_1 to item_10.
        for (int i = 0; i <= 9; ++i) {
            const QString folder = QStringLiteral("folder_%1").arg(i);
            const QString item = QStringLiteral("item_%1").arg(i + 1);
            if (name == folder || name == item) {
                const bool isFolder = name == folder;
                return [this, name, isFolder, i] {
                    qWarning() << name << "Action";
                    if (!m_scene)
                        return;
                    if (isFolder)
                        Q_EMIT m_scene->selectFolder(i);
                    else
                        Q_EMIT m_scene->selectItem(i);
                };
            }
        }
        if (name == "toggle_video_pause") {
            return [this] {
                qWarning() << "Toggle Video Pause";
                if (m_scene && m_scene->isVideo() && m_video)
                    m_video->setPaused(!m_video->paused());
            };
        }
        if (name == "video_seek_forward_slow")
            return seek("Video Seek Forward Slow", true, false);
        if (name == "video_seek_backward_slow")
            return seek("Video Seek Backward Slow", false, false);
        if (name == "video_seek_forward_fast")
            return seek("Video Seek Forward Fast", true, true);
        if (name == "video_seek_backward_fast")
            return seek("Video Seek Backward Fast", false, true);
        if (name == "video_restart_from_beginning") {
            return [this] {
                qWarning() << "Video Restart";
                // The path is empty after a failed opening, so there is nothing to restart then.
                // Otherwise the same file is loaded again from its start; the sidecar is not read
                // again and the values in the menu stay. A failure is logged without a warning
                // box.
                if (!m_renderer || !m_scene || !m_scene->isVideo() || m_assetPath.isEmpty())
                    return;
                if (m_video)
                    m_video->setPaused(false);
                try {
                    m_renderer->loadVideo(assetFilePath());
                } catch (const std::exception& error) {
                    qWarning() << "Cannot restart" << m_assetPath << ":" << error.what();
                }
            };
        }
        if (name == "switch_eyes") {
            return [this] {
                qWarning() << "Switching Eyes";
                // Changes the menu's global flip, and the camera follows through flippedChanged.
                // An asset with its own flip is thus still reversed against the new setting.
                if (m_cameraController)
                    m_cameraController->setFlipped(!m_cameraController->flipped());
            };
        }
        return {};
    }

    // A window of no width or height has no aspect ratio: the camera keeps its last one.
    void updateAspectRatio()
    {
        QWindow* window = m_mainWindow->renderWindow();
        if (!window || window->width() <= 0 || window->height() <= 0)
            return;
        m_camera.aspectRatio = float(window->width()) / float(window->height());
    }

    // Whether a rotation reverses its vertical movement: the up vector turned over during an
    // earlier drag. Kept for the whole process.
    static inline bool s_orbitFlipped = false;

    // Declared first and so destroyed last among the members: the renderer and the SpaceMouse
    // navigation hold its address.
    tvk::OrbitalStereoCamera m_camera;
    MainWindow* m_mainWindow;
    std::unique_ptr<WindowEventWatcher> m_eventWatcher;
    std::unique_ptr<Renderer> m_renderer;
    std::optional<tvk::SpacemouseNavlib> m_spacemouse;
    std::shared_ptr<tvk::ModelNavParameters> m_navParameters;
    // The controllers belong to the side menu and are not deleted here. Any of them may be null,
    // so each use tests its pointer first.
    SceneController* m_scene = nullptr;
    CameraController* m_cameraController = nullptr;
    CursorController* m_cursor = nullptr;
    MiscController* m_misc = nullptr;
    SpaceMouseController* m_spaceMouseController = nullptr;
    VideoController* m_video = nullptr;
    AppStyle* m_style = nullptr;

    bool m_cursorLocked = false;
    // In screen coordinates for QCursor::setPos, unlike m_lastMousePosition, which holds pixels
    // within the event's window, and m_lastPanPosition, which is normalised.
    QPoint m_savedCursorPosition;
    QPoint m_lastMousePosition;
    bool m_rotating = false;
    bool m_skipNextMove = false;
    PictureView m_picture;
    glm::vec2 m_lastPanPosition{0.0f};
    bool m_panning = false;
    CameraAction m_mouseAction = CameraAction::None;

    AppConfig m_config;
    // Empty while no asset is current or one is being opened; this is what blocks saving during
    // that time.
    QString m_sidecarPath;
    QString m_assetPath;
    bool m_aspectAutoDetection = false;
    bool m_readingMetaInfo = false;
    bool m_sidecarWriteWarned = false;
    bool m_loadingCursor = false;
    // Replaceable through setFileWriter. It must return false on failure and may fill in the error
    // text, which saveMetaInfo logs.
    FileWriter m_writeFile = saveFileAtomically;
    QPointer<QFileDialog> m_dialog;
};

} // namespace tvk::qt
