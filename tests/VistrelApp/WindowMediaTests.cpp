/*
 * Runs the application window against a recording renderer and checks what reaches it, the camera
 * and the JSON sidecar files when media are opened or menu values change. A test usually writes
 * any files and config first, sets rendererLog to say how the renderer shall answer, then emits
 * the menu's signal or calls a controller. It reads the outcome straight after the call, so the
 * handling has to be synchronous. rendererLog is shared by name with the fixture, and its options,
 * loads and notify() stand for both directions of the renderer traffic. A sidecar lies next to its
 * asset, with ".vtr" appended to the full file name.
 */
#include "ShellFixture.h"
#include "WarningCapture.h"

#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/VideoController.h>

#include <renderer/lumora/CursorType.h>
#include <renderer/lumora/DisplayMode.h>

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMessageBox>
#include <QStringList>

#include <glm/geometric.hpp>
#include <glm/trigonometric.hpp>

#include <array>
#include <cmath>
#include <typeinfo>

namespace {

using shelltest::rendererLog;

using shelltest::WarningCapture;

// A file that can't be opened, broken JSON and a top-level array all come back as an empty object,
// whose values then convert to false or 0.0. Where the sidecar's existence matters, compare its
// keys or a value other than these.
QJsonObject readJson(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// The ASSERT needs a void function and leaves only this helper, not the calling test. An existing
// file is truncated, and the content is on disk on return because QFile closes in its destructor.
// The default "x" is no real picture: shapes and sizes come from rendererLog.
void touch(const QString& path, const QByteArray& content = "x")
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(content);
}

// The open warning boxes with the given title; closes them.
int closeWarningBoxes(const QString& title)
{
    int found = 0;
    // topLevelWidgets() returns its list by value, so closing a box does not disturb the loop.
    // Hidden boxes are skipped, which keeps a box closed earlier from being counted again.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box && box->isVisible() && box->windowTitle() == title) {
            ++found;
            box->close();
        }
    }
    return found;
}

// Adds a media folder and short paths to the menu's controllers to the window fixture. Tests still
// call initialize() themselves, so that settings and config can be put in place before it.
class WindowMedia : public shelltest::WindowShell
{
protected:
    void SetUp() override
    {
        WindowShell::SetUp();
        // A skip or a fatal failure in the base SetUp returns only from that function, so the skip
        // has to be asked for here before anything is created.
        if (IsSkipped())
            return;
        ASSERT_TRUE(QDir().mkpath("media"));
        // Kept absolute because the paths are turned into file URLs and compared as whole strings
        // with what the renderer received.
        m_media = QDir("media").absolutePath();
    }

    // Emits the controller's own signal, the way a choice in the menu arrives, instead of calling
    // the loading code directly.
    void open(const QString& path) { Q_EMIT menu()->sceneController()->OpenFile(QUrl::fromLocalFile(path)); }
    QString media(const QString& name) const { return m_media + "/" + name; }
    MiscController* misc() const { return menu()->miscController(); }
    SceneController* scene() const { return menu()->sceneController(); }

    QString m_media;
};

// The menu values are set before initialize(), so they have to arrive through the initial option
// list and not as later changes.
TEST_F(WindowMedia, InitialOptionsFollowTheMenuInOrderWithTheirExactTypes)
{
    menu()->cameraController()->setDisplayMode(CameraController::DisplayMode::Left);
    menu()->cursorController()->setCursorType(CursorController::CursorType::Dot);
    menu()->cursorController()->setCursorTint(QColor::fromRgbF(1.0f, 0.5f, 0.25f, 1.0f));
    menu()->cameraController()->setShowAutoFocusArea(true);
    menu()->cameraController()->setAutoFocus(false);
    initialize();

    struct Expected
    {
        const char* name;
        // std::type_info can't be copied, hence the reference. The objects typeid refers to live
        // until the program ends.
        const std::type_info& type;
    };
    const Expected expected[] = {
        {"frustum_view_enabled", typeid(bool)},
        {"wireframe_enabled", typeid(bool)},
        {"show_focus_area", typeid(bool)},
        {"show_focus_plane", typeid(bool)},
        {"auto_focus", typeid(bool)},
        {"display_mode", typeid(tvk::DisplayMode)},
        {"cursor_color", typeid(std::array<float, 4>)},
        {"cursor_scale_factor", typeid(float)},
        {"cursor_type", typeid(tvk::CursorType)},
        {"show_render_stats", typeid(bool)},
        {"ev_gain", typeid(float)},
        {"light_intensity", typeid(float)},
        {"contrast", typeid(float)},
        {"pause_video", typeid(bool)},
    };
    const std::vector<std::pair<std::string, std::any>>& options = rendererLog.options;
    // Fatal, because the loop uses the same index for both lists and would run past the end of the
    // shorter table.
    ASSERT_EQ(options.size(), std::size(expected));
    for (size_t i = 0; i < options.size(); ++i) {
        EXPECT_EQ(options[i].first, expected[i].name) << i;
        // std::any_cast does not convert: a double or int stored under a float option would not be
        // readable as float, so the stored type must match exactly.
        EXPECT_EQ(options[i].second.type(), expected[i].type) << options[i].first;
    }
    EXPECT_EQ(rendererLog.optionValues<tvk::DisplayMode>("display_mode").back(), tvk::DisplayMode::Left);
    EXPECT_EQ(rendererLog.optionValues<tvk::CursorType>("cursor_type").back(), tvk::CursorType::Dot);
    EXPECT_EQ(rendererLog.optionValues<bool>("show_focus_area").back(), true)
        << "at start the area option is the menu's value alone";
    const std::array<float, 4> tint = rendererLog.optionValues<std::array<float, 4>>("cursor_color").back();
    // 0.5 is stored as 32768 of 65535, which reads back as about 0.500008, so an exact comparison
    // would fail.
    EXPECT_NEAR(tint[1], 0.5f, 1e-4f); // QColor keeps 16 bits a channel
    EXPECT_NEAR(tint[2], 0.25f, 1e-4f);

    // Start-up ends with the separation pushed into the camera and a view-all.
    EXPECT_NEAR(m_initializer->camera().convergenceDistance.get(), 0.1f + 999.9f * 0.1f, 1e-3f);
    EXPECT_EQ(rendererLog.viewAlls, 1);
}

TEST_F(WindowMedia, FolderOpensItsFirstMatchingFileAndAnEmptyOneChangesNothing)
{
    initialize();
    ASSERT_TRUE(QDir().mkpath("media/stills"));
    // b.png is created before a.png, so creation order would give the wrong file. 0.txt sorts
    // before both but is no media file and must be passed over.
    touch(media("stills/b.png"));
    touch(media("stills/a.png"));
    touch(media("stills/0.txt"));
    ASSERT_TRUE(QDir().mkpath("media/empty"));

    open(media("empty"));
    EXPECT_TRUE(rendererLog.loads.empty());
    EXPECT_TRUE(scene()->currentFile().isEmpty());

    open(media("stills"));
    ASSERT_EQ(rendererLog.loads.size(), 1u);
    EXPECT_EQ(rendererLog.loads[0].first, "image");
    EXPECT_EQ(QString::fromStdString(rendererLog.loads[0].second.string()), media("stills/a.png"));
    EXPECT_EQ(scene()->currentFile(), QUrl::fromLocalFile(media("stills"))) << "the folder's URL stays";
    EXPECT_TRUE(QFile::exists(media("stills/a.png.vtr")));
}

TEST_F(WindowMedia, SuffixesSetTheLayoutCaseSensitively)
{
    writeConfig(
        R"({"stereo_suffixes": {"side_by_side": ["_sbs"], "top_bottom": ["_tb"], "stretch": ["_str"]}})");
    initialize();
    struct Case
    {
        const char* name;
        bool sideBySide, topBottom, stretch;
    };
    // The first name shows that a suffix also counts in the middle of a name, the second that
    // upper case does not match, the third that a layout and stretch can be set together. The
    // video has to stay last, since the checks after the loop look at the last load.
    for (const Case& c :
         {Case{"photo_sbs_02.jpg", true, false, false}, Case{"photo_SBS.jpg", false, false, false},
          Case{"clip_tb_str.mp4", false, true, true}}) {
        touch(media(c.name));
        rendererLog.pictureAspect = 1.6f; // consulted by no case: neither layout by aspect
        open(media(c.name));
        EXPECT_EQ(misc()->sideBySide(), c.sideBySide) << c.name;
        EXPECT_EQ(misc()->topBottom(), c.topBottom) << c.name;
        EXPECT_EQ(misc()->stretch(), c.stretch) << c.name;
        // Opening also writes the layout it decided on into the new sidecar.
        EXPECT_EQ(readJson(media(QString(c.name) + ".vtr")).value("side_by_side").toBool(), c.sideBySide)
            << c.name;
    }
    EXPECT_EQ(rendererLog.loads.back().first, "video");
    EXPECT_TRUE(scene()->isVideo());
    EXPECT_TRUE(menu()->videoController()->paused()) << "no autoplay";
}

TEST_F(WindowMedia, AspectRatioDecidesTheLayoutOnlyWithoutSidecarOrSuffix)
{
    initialize();
    struct Case
    {
        const char* name;
        float aspect;
        bool sideBySide, topBottom;
    };
    // The ratios are 4.0 for side by side, about 0.45 for top and bottom, and 1.6 for neither.
    for (const Case& c :
         {Case{"wide.png", 4000.0f / 1000.0f, true, false}, Case{"tall.png", 1000.0f / 2200.0f, false, true},
          Case{"plain.png", 1600.0f / 1000.0f, false, false}}) {
        touch(media(c.name));
        // Set before open(), which asks for the aspect while it loads.
        rendererLog.pictureAspect = c.aspect;
        open(media(c.name));
        EXPECT_EQ(misc()->sideBySide(), c.sideBySide) << c.name;
        EXPECT_EQ(misc()->topBottom(), c.topBottom) << c.name;
    }

    // With a sidecar the stored layout holds, whatever the picture's shape.
    touch(media("stored.png"));
    touch(media("stored.png.vtr"), R"({"side_by_side": false, "top_bottom": false})");
    // The same ratio that made wide.png side by side, so only the sidecar can keep the layout off
    // here.
    rendererLog.pictureAspect = 4.0f;
    open(media("stored.png"));
    EXPECT_FALSE(misc()->sideBySide());
}

TEST_F(WindowMedia, SidecarHoldsTheKeysOfItsAssetType)
{
    initialize();
    touch(media("scene.glb"));
    rendererLog.sceneExtent = glm::vec3(1.0f);
    open(media("scene.glb"));
    EXPECT_TRUE(scene()->isModel());
    const QJsonObject model = readJson(media("scene.glb.vtr"));
    // Compares the whole object, so a picture-only key such as flip_eyes in a model's sidecar
    // fails too.
    EXPECT_EQ(model, (QJsonObject{{"contrast", 0.5}, {"ev_gain", 0.0}, {"light_intensity", 0.5}}));

    touch(media("photo.jpg"));
    open(media("photo.jpg"));
    const QJsonObject picture = readJson(media("photo.jpg.vtr"));
    // QJsonObject::keys() is sorted, so this list must stay in alphabetical order when a key is
    // added.
    EXPECT_EQ(picture.keys(), (QStringList{"contrast", "ev_gain", "flip_eyes", "light_intensity",
                                           "side_by_side", "stretch", "top_bottom"}));

    // A change of a per-asset value is written at once, as the float's double.
    misc()->setEvGain(0.1f);
    // 0.1f widened to double is about 0.100000001490116, not 0.1, so the expected value goes
    // through float as well.
    EXPECT_EQ(readJson(media("photo.jpg.vtr")).value("ev_gain").toDouble(), double(0.1f));
    EXPECT_EQ(readJson(media("scene.glb.vtr")).value("ev_gain").toDouble(), 0.0) << "only the current asset";
}

TEST_F(WindowMedia, SidecarValuesAreTakenOverAndFlipReversesTheGlobalOne)
{
    initialize();
    touch(media("photo.jpg"));
    touch(media("photo.jpg.vtr"),
          R"({"ev_gain": 1.5, "contrast": 0.75, "flip_eyes": true, "stretch": true})");
    // The two flips combine as an exclusive or: global true with asset true gives false here, and
    // global true with the next asset's false gives true below.
    menu()->cameraController()->setFlipped(true);
    open(media("photo.jpg"));
    EXPECT_FLOAT_EQ(misc()->evGain(), 1.5f);
    EXPECT_FLOAT_EQ(misc()->contrast(), 0.75f);
    EXPECT_FLOAT_EQ(misc()->lightIntensity(), 0.5f) << "absent keys keep the defaults";
    EXPECT_TRUE(misc()->stretch());
    EXPECT_FALSE(m_initializer->camera().flipped.get()) << "the asset's flip reverses the global one";
    EXPECT_FLOAT_EQ(rendererLog.optionValues<float>("ev_gain").back(), 1.5f);

    // The next asset starts from the defaults.
    touch(media("other.jpg"));
    open(media("other.jpg"));
    EXPECT_FLOAT_EQ(misc()->evGain(), 0.0f);
    EXPECT_FALSE(misc()->flipEyesForAsset());
    EXPECT_TRUE(m_initializer->camera().flipped.get());
    // Going back to the defaults for the next asset changes the same values as a user would, yet
    // must not be saved into the sidecar of the asset being left.
    EXPECT_EQ(readJson(media("photo.jpg.vtr")).value("ev_gain").toDouble(), 1.5)
        << "the old sidecar is left alone";
}

TEST_F(WindowMedia, UnreadableSidecarIsReportedAndNotOverwrittenOnOpen)
{
    initialize();
    touch(media("photo.jpg"));
    touch(media("photo.jpg.vtr"), "[1, 2");
    WarningCapture warnings;
    open(media("photo.jpg"));
    EXPECT_EQ(warnings.count("Invalid Meta Info JSON in file:"), 1);
    QFile file(media("photo.jpg.vtr"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The bytes must be unchanged, so that a file damaged by a hand edit can still be repaired.
    // The picture itself loads all the same.
    EXPECT_EQ(file.readAll(), "[1, 2");
    EXPECT_EQ(rendererLog.loads.size(), 1u);
}

TEST_F(WindowMedia, FailedSidecarWritesWarnOncePerAssetAndOpeningGoesOn)
{
    initialize();
    int writes = 0;
    // Stands in for the real file writing: false together with a filled error text reports a
    // failed write.
    m_initializer->setFileWriter([&](const QString&, const QByteArray&, QString* error) {
        ++writes;
        *error = "read-only folder";
        return false;
    });
    touch(media("a.png"));
    touch(media("b.png"));
    WarningCapture warnings;
    open(media("a.png"));
    misc()->setContrast(0.6f);
    misc()->setContrast(0.7f);
    // One write on opening and one for each contrast change. Every change tries again after a
    // failure; only the warning is held back.
    EXPECT_EQ(writes, 3);
    EXPECT_EQ(warnings.count("Failed to open Meta Info file for writing:"), 1);
    EXPECT_FLOAT_EQ(rendererLog.optionValues<float>("contrast").back(), 0.7f) << "the renderer still follows";

    open(media("b.png"));
    EXPECT_EQ(rendererLog.loads.size(), 2u);
    EXPECT_EQ(warnings.count("Failed to open Meta Info file for writing:"), 2) << "once for the next asset";
}

TEST_F(WindowMedia, NonAsciiPathOpensWithItsUtf8Bytes)
{
    initialize();
    const QString path = media(QString::fromUtf8("Ä.png"));
    touch(path);
    open(path);
    ASSERT_EQ(rendererLog.loads.size(), 1u);
    // The letter takes two bytes in UTF-8, C3 84, and the path handed to the renderer must carry
    // exactly these, not a local 8-bit encoding.
    EXPECT_EQ(rendererLog.loads[0].second.string(), path.toUtf8().toStdString());
    EXPECT_TRUE(std::filesystem::exists(rendererLog.loads[0].second));
    EXPECT_TRUE(QFile::exists(path + ".vtr"));
    EXPECT_EQ(closeWarningBoxes("Unsupported Path"), 0);
}

TEST_F(WindowMedia, ThrowingLoaderIsReportedAndTheProgramGoesOn)
{
    initialize();
    touch(media("broken.glb"));
    touch(media("good.glb"));
    // Stays in force for every load until it is reset below.
    rendererLog.failLoads = true;
    open(media("broken.glb"));
    EXPECT_FALSE(scene()->isLoading());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the wait cursor is gone";
    EXPECT_FALSE(QFile::exists(media("broken.glb.vtr")));
    EXPECT_TRUE(m_initializer->sidecarPath().isEmpty());
    EXPECT_EQ(closeWarningBoxes("Cannot Open File"), 1);
    // Without a current sidecar the change must not create a file for the asset that failed to
    // load.
    misc()->setContrast(0.9f); // no sidecar is current: nothing is written anywhere
    EXPECT_FALSE(QFile::exists(media("broken.glb.vtr")));

    rendererLog.failLoads = false;
    rendererLog.sceneExtent = glm::vec3(2.0f);
    open(media("good.glb"));
    EXPECT_TRUE(QFile::exists(media("good.glb.vtr")));
    EXPECT_FLOAT_EQ(m_initializer->camera().farPlane.get(), 10.0f);
}

TEST_F(WindowMedia, LoadedModelIsFramedWithPlanesNavigationBoxAndFocus)
{
    initialize();
    struct Case
    {
        glm::vec3 extent;
        float farPlane, nearPlane;
    };
    touch(media("m.obj"));
    // The far plane comes out at five times the longest side: 2 gives 10 and 30 gives 150. Both
    // rounds open the same path, so opening a file again must frame it anew.
    for (const Case& c : {Case{{2, 1, 1}, 10.0f, 0.01f}, Case{{30, 2, 2}, 150.0f, 0.1f}}) {
        rendererLog.sceneCenter = glm::vec3(1, 2, 3);
        rendererLog.sceneExtent = c.extent;
        // At aspect 2 a vertical field of 90 degrees is about 127 degrees wide, so the vertical
        // one limits the distance.
        rendererLog.cameraAspectRatio = 2.0f;
        rendererLog.cameraFieldOfView = 90.0f;
        open(media("m.obj"));
        const tvk::OrbitalStereoCamera& camera = m_initializer->camera();
        EXPECT_FLOAT_EQ(camera.farPlane.get(), c.farPlane);
        EXPECT_FLOAT_EQ(camera.nearPlane.get(), c.nearPlane);
        // The box's bounding sphere at 5 % inside the 90 degree field (the narrower one here).
        const float d = glm::length(c.extent) * 0.5f * 1.05f / std::sin(glm::radians(45.0f));
        // For the first case the diagonal is about 2.449, so d is 1.2247 * 1.05 / 0.7071, about
        // 1.819, and the camera stands at z 1.181 looking along +z at the centre.
        EXPECT_NEAR(camera.position.get().z, 3.0f - d, 1e-4f);
        EXPECT_EQ(camera.viewDirection.get(), glm::vec3(0, 0, 1));
        // The extent is the full size, so the box reaches a whole size to each side of the centre:
        // in x from -1 to 3 for a model that spans 0 to 2.
        EXPECT_EQ(m_initializer->navParameters()->min, glm::vec3(1, 2, 3) - c.extent);
        EXPECT_EQ(m_initializer->navParameters()->max, glm::vec3(1, 2, 3) + c.extent);
        EXPECT_EQ(m_initializer->navParameters()->pivot, glm::vec3(1, 2, 3));
        // Focus is a percentage of the way from the near to the far plane: about 18.1 for the
        // first case and 14.9 for the second.
        const float focus = (d - c.nearPlane) / (c.farPlane - c.nearPlane) * 100.0f;
        EXPECT_NEAR(menu()->cameraController()->focusDistance(), focus, 1e-3f);
    }
}

TEST_F(WindowMedia, NotificationsReachTheMenuAndWrongTypesAreDropped)
{
    initialize();
    VideoController* video = menu()->videoController();
    rendererLog.notify("video_duration", 12.5);
    rendererLog.notify("current_video_timestamp", 3.25);
    rendererLog.notify("video_decoder_running", true);
    EXPECT_EQ(video->duration(), 12.5);
    EXPECT_EQ(video->currentTimestamp(), 3.25);
    EXPECT_TRUE(video->isDecoding());

    rendererLog.notify("is_loading", true);
    EXPECT_TRUE(scene()->isLoading());
    // Fatal, because the next line dereferences the cursor, which is null when no override is set.
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    rendererLog.notify("is_loading", false);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Fixed planes make the percentage predictable: (500.05 - 0.1) / 999.9 is 0.5, which the menu
    // shows as 50.
    m_initializer->camera().nearPlane = 0.1f;
    m_initializer->camera().farPlane = 1000.0f;
    rendererLog.notify("auto_focus_distance", 500.05f);
    EXPECT_NEAR(menu()->cameraController()->focusDistance(), 50.0f, 1e-3f);

    WarningCapture warnings;
    EXPECT_NO_THROW(rendererLog.notify("video_duration", 12)) << "an int where a double belongs";
    EXPECT_NO_THROW(rendererLog.notify("is_loading", std::any()));
    EXPECT_NO_THROW(rendererLog.notify("something_else", 1));
    // Only the int and the empty value count. The unknown name is ignored without this warning.
    EXPECT_EQ(warnings.count("carries a value of an unexpected type"), 2);
    EXPECT_EQ(video->duration(), 12.5);
}

TEST_F(WindowMedia, ControllersDriveTheirOptionsAndTheCamera)
{
    initialize();
    CameraController* camera = menu()->cameraController();
    camera->setAutoFocus(false);
    camera->setShowAutoFocusArea(true);
    EXPECT_FALSE(rendererLog.optionValues<bool>("show_focus_area").back())
        << "the area shows only under auto focus";
    camera->setAutoFocus(true);
    EXPECT_TRUE(rendererLog.optionValues<bool>("auto_focus").back());
    EXPECT_TRUE(rendererLog.optionValues<bool>("show_focus_area").back());

    camera->setFov(55.0f);
    EXPECT_FLOAT_EQ(m_initializer->camera().verticalFieldOfView.get(), 55.0f);
    camera->setStereoMode(CameraController::StereoMode::ToeIn);
    EXPECT_EQ(m_initializer->camera().mode.get(), tvk::StereoCamera::Mode::ToeIn);

    // With these planes a focus of 10 percent lies at 0.1 + 999.9 * 0.1 = 100.09. A pop-out of -99
    // leaves one hundredth of it, 1.0009, as convergence distance, and the divider of 1000 turns
    // that into the eye distance.
    m_initializer->camera().nearPlane = 0.1f;
    m_initializer->camera().farPlane = 1000.0f;
    camera->setSeparationBasedOnFocusDistance(true);
    camera->setSeparationBasedOnFocusDistanceDivider(1000);
    camera->setFocusDistance(10.0f);
    camera->setPopOut(-99.0f);
    EXPECT_NEAR(m_initializer->camera().convergenceDistance.get(), 1.0009f, 1e-5f);
    EXPECT_NEAR(camera->eyeDistance(), 1.0009f / 1000.0f, 1e-6f);
    EXPECT_NEAR(m_initializer->camera().interocularDistance.get(), 1.0009f / 1000.0f, 1e-6f);

    menu()->cursorController()->setDisplayMode(CursorController::CursorDisplayMode::SystemCursorOnly);
    menu()->cursorController()->setDisplayMode(CursorController::CursorDisplayMode::ThreeDimensionalOnly);
    // Compares the whole list, so start-up must not have sent a visibility and each mode change
    // sends exactly one.
    EXPECT_EQ(rendererLog.cursorVisibility, (std::vector<bool>{false, true}));

    menu()->videoController()->setPaused(false);
    Q_EMIT menu()->videoController()->seekForward();
    Q_EMIT menu()->videoController()->seekAt(42.0);
    // Start-up has already sent a pause_video value, so only the latest counts. The seek options
    // are sent on request alone, which lets their full lists be compared.
    EXPECT_FALSE(rendererLog.optionValues<bool>("pause_video").back());
    EXPECT_EQ(rendererLog.optionValues<double>("seek_forward"), std::vector<double>{1.0});
    EXPECT_EQ(rendererLog.optionValues<double>("seek_at"), std::vector<double>{42.0});
}

} // namespace
