/*
 * Checks the controllers as plain C++ objects, with no QML engine: clamping, change signals, what
 * reaches QSettings and what a new instance reads back. initTestCase redirects the settings once,
 * and init empties them before each test function and each data row, so a test can assert exactly
 * which keys exist. The usual path is to construct a controller, attach a QSignalSpy, call a
 * setter, then compare the getter, the signal count and the stored keys. Loading is checked by
 * constructing a controller after another one has saved, or after the test has written the keys by
 * hand.
 */
#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MenuPaneController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/SpaceMouseController.h>
#include <qml/Brakwell/VideoController.h>

#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Lists the keys directly under the group, without the group's prefix. QSettings objects on the
// same file share their data within a process, so a controller's write shows here without a sync.
// A group never written gives an empty list, which is how the tests prove that nothing was saved.
QStringList keysOf(const QString& group)
{
    QSettings settings;
    settings.beginGroup(group);
    return settings.childKeys();
}

// Takes the full key, group included. A missing key gives an invalid QVariant that converts to 0
// or false, so an assertion proves a write only when it expects some other value.
QVariant stored(const QString& key)
{
    return QSettings().value(key);
}

} // namespace

// Every test starts from an empty settings file in a private folder.
class ControllerTests : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private Q_SLOTS:
    // QtTest runs this once before the other slots and skips the rest if it fails. A
    // default-constructed QSettings picks up the names and the format set here, so no controller
    // may be created earlier.
    void initTestCase()
    {
        QVERIFY(m_settingsDir.isValid());
        QCoreApplication::setOrganizationName("Norvane");
        QCoreApplication::setApplicationName("Vistrel_Presenter");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        // setPath has no effect on QSettings objects that already exist.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void init()
    {
        QSettings settings;
        settings.clear();
        settings.sync();
    }

    // The start value is written first and is not counted; the expected value must match both the
    // getter and the signal's argument. The float suffixes matter, because QtTest rejects a row
    // whose value type differs from its column's type.
    void cameraClampsAndCompares_data()
    {
        QTest::addColumn<QString>("property");
        QTest::addColumn<float>("start");
        QTest::addColumn<float>("written");
        QTest::addColumn<float>("expected");
        QTest::addColumn<int>("emitted");
        QTest::newRow("eye distance above range") << "eyeDistance" << 0.06f << 0.8f << 0.5f << 1;
        // The property already holds the upper limit and 0.8 clamps to that same 0.5, so no signal
        // may follow: the comparison has to use the clamped value, not the written one.
        QTest::newRow("eye distance at clamp again") << "eyeDistance" << 0.5f << 0.8f << 0.5f << 0;
        QTest::newRow("eye distance below range") << "eyeDistance" << 0.06f << 0.0f << 0.001f << 1;
        // A difference of 0.00001 must count as no change. QCOMPARE on floats is itself fuzzy, so
        // the signal count is what shows that the write was dropped.
        QTest::newRow("focus distance fuzzy equal") << "focusDistance" << 10.0f << 10.00001f << 10.0f << 0;
        QTest::newRow("focus distance zero") << "focusDistance" << 10.0f << 0.0f << 0.1f << 1;
        QTest::newRow("focus distance above range") << "focusDistance" << 10.0f << 250.0f << 100.0f << 1;
        QTest::newRow("pop out below range") << "popOut" << 0.0f << -150.0f << -100.0f << 1;
        QTest::newRow("pop out above range") << "popOut" << 0.0f << 150.0f << 100.0f << 1;
        // There is no limit at 170 here: the field of view takes the value as written.
        QTest::newRow("fov any value") << "fov" << 40.0f << 170.0f << 170.0f << 1;
        // Not a number, or infinite: no change, whether the setter clamps or not.
        const float nan = std::numeric_limits<float>::quiet_NaN();
        const float inf = std::numeric_limits<float>::infinity();
        QTest::newRow("eye distance NaN") << "eyeDistance" << 0.06f << nan << 0.06f << 0;
        // Clamping alone would turn infinity into 0.5. Expecting 0.06 means that non-finite input
        // is refused before the clamp; likewise minus infinity must leave the pop out at 0 rather
        // than move it to -100.
        QTest::newRow("eye distance infinite") << "eyeDistance" << 0.06f << inf << 0.06f << 0;
        QTest::newRow("focus distance NaN") << "focusDistance" << 10.0f << nan << 10.0f << 0;
        QTest::newRow("pop out minus infinity") << "popOut" << 0.0f << -inf << 0.0f << 0;
        QTest::newRow("fov NaN") << "fov" << 40.0f << nan << 40.0f << 0;
        QTest::newRow("screen height NaN") << "screenHeight" << 0.4f << nan << 0.4f << 0;
        QTest::newRow("viewer distance infinite") << "viewerDistance" << 1.0f << inf << 1.0f << 0;
    }

    void cameraClampsAndCompares()
    {
        QFETCH(QString, property);
        QFETCH(float, start);
        QFETCH(float, written);
        QFETCH(float, expected);
        QFETCH(int, emitted);

        CameraController camera;
        camera.setProperty(property.toUtf8(), start);
        // The string form of a signal, with the "2" that the SIGNAL macro puts in front, lets the
        // name be built from the property. Each property in the table therefore needs a signal
        // called like it plus "Changed", taking a float.
        const QByteArray signal = "2" + property.toUtf8() + "Changed(float)";
        QSignalSpy spy(&camera, signal.constData());
        // A misspelt signal would leave the count at 0, and the rows that expect no signal would
        // pass for the wrong reason.
        QVERIFY(spy.isValid());
        camera.setProperty(property.toUtf8(), written);
        QCOMPARE(camera.property(property.toUtf8()).toFloat(), expected);
        QCOMPARE(spy.count(), emitted);
        // With no signal recorded, at(0) would read past the end of the list.
        if (emitted == 1)
            QCOMPARE(spy.at(0).at(0).toFloat(), expected);
    }

    void cameraFirstRunWritesNothingAndAChangeWritesTheGroup()
    {
        {
            CameraController camera;
            QVERIFY(keysOf("camera").isEmpty());
            QSignalSpy spy(&camera, &CameraController::eyeDistanceChanged);
            camera.setEyeDistance(0.5f);
            QCOMPARE(spy.count(), 1);
            // One changed property saves the whole group, which is why the field of view is stored
            // too although it was never set. Storing another camera property changes this count.
            QCOMPARE(keysOf("camera").size(), 15);
            QCOMPARE(stored("camera/eye_distance").toFloat(), 0.5f);
            QCOMPARE(stored("camera/fov").toFloat(), 40.0f);
        }
        // A second controller loads what the first saved.
        CameraController again;
        QCOMPARE(again.eyeDistance(), 0.5f);
    }

    void cameraFovFromPhysicalDimensions()
    {
        CameraController camera;
        QSignalSpy fov(&camera, &CameraController::fovChanged);
        camera.setFovByPhysicalDim(true);
        QCOMPARE(fov.count(), 1);
        // The expected angles follow 2 * atan(height / distance) in degrees: a height of 0.4 at a
        // distance of 1.0 gives 43.60282, and 0.8 gives 77.31962.
        QVERIFY(std::abs(camera.fov() - 43.60282f) < 1e-3f);
        camera.setFovByPhysicalDim(false);
        // Clearing the flag keeps the computed angle; it does not bring back the earlier 40.
        QVERIFY(std::abs(camera.fov() - 43.60282f) < 1e-3f);
        // The height recomputes the field of view whatever the flag holds.
        camera.setScreenHeight(0.8f);
        QVERIFY(std::abs(camera.fov() - 77.31962f) < 1e-3f);
        // Degenerate dimensions never store a field of view that is not a number.
        camera.setScreenHeight(0.0f);
        // Both dimensions are zeroed because a zero height alone still gives a finite angle,
        // whereas zero divided by zero is not a number.
        camera.setViewerDistance(0.0f);
        QVERIFY(std::isfinite(camera.fov()));
    }

    // The stored height of 0.8 would compute to about 77.32 at a distance of 1.0. Reading 55 back
    // shows that loading applies the stored field of view last; the other order would overwrite
    // it.
    void cameraLoadKeepsTheStoredFovAfterThePhysicalDimensions()
    {
        {
            QSettings settings;
            settings.setValue("camera/fov_by_physical_dim", true);
            settings.setValue("camera/screen_height", 0.8f);
            settings.setValue("camera/fov", 55.0f);
            settings.setValue("camera/display_mode", 2);
            // This text converts to 0, which then clamps to the lower limit. The result is 0.001
            // and not the default of 0.06.
            settings.setValue("camera/eye_distance", "not a number");
        }
        CameraController camera;
        QCOMPARE(camera.fov(), 55.0f);
        QCOMPARE(camera.displayMode(), CameraController::DisplayMode::Left);
        QCOMPARE(camera.eyeDistance(), 0.001f);
    }

    void nonFiniteWritesAreNotSavedAndNonFiniteStoredValuesLoadAsDefaults()
    {
        {
            CameraController camera;
            CursorController cursor;
            // A refused write must not trigger a save either. Since one save writes a whole group,
            // a single slip would make the group non-empty.
            camera.setFov(std::numeric_limits<float>::quiet_NaN());
            cursor.setHue(std::numeric_limits<float>::quiet_NaN());
            cursor.setScaleFactor(std::numeric_limits<float>::infinity());
            QVERIFY(keysOf("camera").isEmpty());
            QVERIFY(keysOf("cursor").isEmpty());
        }
        {
            // As a settings file holds them.
            QSettings settings;
            // Qt parses "nan" and "inf" as real float values, unlike arbitrary text, which
            // converts to 0. They therefore reach the load code as non-finite numbers and must
            // become defaults: "inf" for the focus distance may not end up at its limit of 100.
            settings.setValue("camera/fov", "nan");
            settings.setValue("camera/focus_distance", "inf");
            settings.setValue("camera/pop_out", "-inf");
            settings.setValue("camera/screen_height", "nan");
            settings.setValue("cursor/cursor_hue", "nan");
            settings.setValue("cursor/scale_factor", "inf");
        }
        CameraController camera;
        QCOMPARE(camera.fov(), camera.fovDefaultValue());
        QCOMPARE(camera.focusDistance(), camera.focusDistanceDefaultValue());
        QCOMPARE(camera.popOut(), camera.popOutDefaultValue());
        QCOMPARE(camera.screenHeight(), camera.screenHeightDefaultValue());
        CursorController cursor;
        QCOMPARE(cursor.hue(), CursorController::kDefaultHue);
        QCOMPARE(cursor.scaleFactor(), 1.0f);
        QCOMPARE(cursor.cursorTint(), CursorController::tintForHue(CursorController::kDefaultHue));
        // A hue that is not a number tints as the default hue, never through an undefined cast.
        QCOMPARE(CursorController::tintForHue(std::numeric_limits<float>::quiet_NaN()),
                 CursorController::tintForHue(CursorController::kDefaultHue));
    }

    // The hue itself is kept as written, and only the tint derived from it is limited to 0 to 359
    // and cut to a whole number. A hue of 400 thus reads back as 400 but tints as 359.
    void cursorHueGivesTint_data()
    {
        QTest::addColumn<float>("hue");
        QTest::addColumn<int>("tintHue");
        QTest::addColumn<int>("tintSignals");
        QTest::newRow("above range") << 400.0f << 359 << 1;
        QTest::newRow("below range") << -5.0f << 0 << 1;
        // The tint already has hue 167 at the start, so 167.9 changes the hue but not the tint,
        // and only the hue signal is due. Rounding to 168 would fail this row.
        QTest::newRow("fraction truncates") << 167.9f << 167 << 0;
        QTest::newRow("plain") << 20.0f << 20 << 1;
    }

    void cursorHueGivesTint()
    {
        QFETCH(float, hue);
        QFETCH(int, tintHue);
        QFETCH(int, tintSignals);
        CursorController cursor;
        QSignalSpy hueSpy(&cursor, &CursorController::cursorHueChanged);
        QSignalSpy tintSpy(&cursor, &CursorController::cursorTintChanged);
        cursor.setHue(hue);
        QCOMPARE(cursor.hue(), hue);
        QCOMPARE(hueSpy.count(), 1);
        QCOMPARE(tintSpy.count(), tintSignals);
        QCOMPARE(cursor.cursorTint(), QColor::fromHsv(tintHue, 200, 255, 255));
        QCOMPARE(keysOf("cursor").size(), 5);
    }

    // The two stored values contradict each other, 90 against 20. The hue wins and the tint is
    // computed from it again.
    void cursorStoredHueReplacesStoredTint()
    {
        {
            QSettings settings;
            settings.setValue("cursor/cursor_tint", QColor::fromHsv(90, 200, 255));
            settings.setValue("cursor/cursor_hue", 20.0f);
        }
        CursorController cursor;
        QCOMPARE(cursor.cursorTint(), QColor::fromHsv(20, 200, 255, 255));
    }

    // The cycle runs from ThreeDimensionalOnly to SystemCursorOnly, then Both, then back to the
    // start. The signal carries the tvk enum while the getter returns the controller's own, so the
    // two are compared with different types.
    void cursorCyclesDisplayMode()
    {
        CursorController cursor;
        QSignalSpy spy(&cursor, &CursorController::displayModeChanged);
        cursor.cycleDisplayMode();
        cursor.cycleDisplayMode();
        cursor.cycleDisplayMode();
        QCOMPARE(spy.count(), 3);
        QCOMPARE(spy.at(0).at(0).value<tvk::CursorDisplayMode>(), tvk::CursorDisplayMode::SystemCursorOnly);
        QCOMPARE(spy.at(1).at(0).value<tvk::CursorDisplayMode>(), tvk::CursorDisplayMode::Both);
        QCOMPARE(cursor.displayMode(), CursorController::CursorDisplayMode::ThreeDimensionalOnly);
        QCOMPARE(stored("cursor/display_mode").toInt(), 1);

        // Cycling from a value outside the enum lands on Both. Had the 7 been ignored, the mode
        // would still be ThreeDimensionalOnly and the next step would give SystemCursorOnly.
        cursor.setDisplayMode(static_cast<CursorController::CursorDisplayMode>(7));
        cursor.cycleDisplayMode();
        QCOMPARE(cursor.displayMode(), CursorController::CursorDisplayMode::Both);
    }

    void cursorTypeTravelsAsTheApplicationEnum()
    {
        CursorController cursor;
        QSignalSpy spy(&cursor, &CursorController::cursorChanged);
        cursor.setCursorType(CursorController::CursorType::Dot);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.at(0).at(0).value<tvk::CursorType>(), tvk::CursorType::Dot);
    }

    void sceneExtensionFilters_data()
    {
        QTest::addColumn<QString>("folder");
        QTest::addColumn<QStringList>("filters");
        // List comparison depends on order, so this must stay video, then image, then model.
        const QStringList all = SceneController::makeNameFilters(SceneController::videoExtensions) +
                                SceneController::makeNameFilters(SceneController::imageExtensions) +
                                SceneController::makeNameFilters(SceneController::modelExtensions);
        QTest::newRow("Images") << "/media/Images"
                                << QStringList{"*.png",  "*.PNG",  "*.jpg",  "*.JPG", "*.jpeg",
                                               "*.JPEG", "*.tiff", "*.TIFF", "*.tif", "*.TIF"};
        QTest::newRow("objects") << "/media/objects" << QStringList{"*.obj", "*.OBJ"};
        // The name holds both "models" and "glb"; the single extension wins over the whole group
        // of model formats.
        QTest::newRow("models_glb") << "/media/models_glb" << QStringList{"*.glb", "*.GLB"};
        QTest::newRow("models") << "/media/models" << QStringList{"*.obj",  "*.OBJ",  "*.fbx", "*.FBX",
                                                                  "*.gltf", "*.GLTF", "*.glb", "*.GLB"};
        // "tif" is also the beginning of "tiff", so this row and the next keep the two apart.
        QTest::newRow("scans_tiff") << "/media/scans_tiff" << QStringList{"*.tiff", "*.TIFF"};
        QTest::newRow("scans_tif") << "/media/scans_tif" << QStringList{"*.tif", "*.TIF"};
        QTest::newRow("Video Clips") << "/media/Video Clips"
                                     << QStringList{"*.mp4", "*.MP4", "*.m4v", "*.M4V"};
        QTest::newRow("Holiday") << "/media/Holiday" << all;
        // After a trailing slash the last path segment is empty, so no keyword is found and the
        // filters fall back to the full list.
        QTest::newRow("trailing slash") << "/media/models/" << all;
    }

    void sceneExtensionFilters()
    {
        QFETCH(QString, folder);
        QFETCH(QStringList, filters);
        SceneController scene;
        QCOMPARE(scene.extensionFiltersForFolder(QUrl::fromLocalFile(folder)), filters);
    }

    void sceneFileBelongsToFolder_data()
    {
        QTest::addColumn<QUrl>("folder");
        QTest::addColumn<QUrl>("file");
        QTest::addColumn<bool>("belongs");
        // Paths are compared as text, so the folder's name may end in the middle of a segment of
        // the file's path.
        QTest::newRow("plain prefix")
            << QUrl::fromLocalFile("/media/models") << QUrl::fromLocalFile("/media/models2/a.obj") << true;
        QTest::newRow("case differs")
            << QUrl::fromLocalFile("/Media") << QUrl::fromLocalFile("/media/a.obj") << false;
        // The final "/." has to be normalised away, since "/media/models/." is no prefix of
        // "/media/models/a.obj".
        QTest::newRow("folder root with dot")
            << QUrl("file:///media/models/.") << QUrl::fromLocalFile("/media/models/a.obj") << true;
        // An empty path is a prefix of everything, so an invalid folder needs a refusal of its
        // own. The next row needs it too, because toLocalFile() is empty for a URL that is not a
        // local file.
        QTest::newRow("invalid folder") << QUrl() << QUrl::fromLocalFile("/media/a.obj") << false;
        QTest::newRow("not a local file")
            << QUrl("https://example.org/media") << QUrl::fromLocalFile("/media/a.obj") << false;
    }

    void sceneFileBelongsToFolder()
    {
        QFETCH(QUrl, folder);
        QFETCH(QUrl, file);
        QFETCH(bool, belongs);
        SceneController scene;
        QCOMPARE(scene.fileBelongsToFolder(folder, file), belongs);
    }

    void sceneFileTypeForExtension_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<SceneController::FileType>("type");
        QTest::newRow("GLB") << "GLB" << SceneController::FileType::Model;
        QTest::newRow("MP4") << "MP4" << SceneController::FileType::Video;
        // This spelling is neither all lower nor all upper case, so looking for just those two
        // forms would miss it.
        QTest::newRow("Tif") << "Tif" << SceneController::FileType::Image;
        QTest::newRow("txt") << "txt" << SceneController::FileType::Other;
    }

    void sceneFileTypeForExtension()
    {
        QFETCH(QString, extension);
        QFETCH(SceneController::FileType, type);
        QCOMPARE(SceneController::fileTypeForExtension(extension), type);
    }

    void sceneValuesAndSaving()
    {
        SceneController scene;
        QVERIFY(scene.isModel());
        QVERIFY(!scene.isVideo());
        QSignalSpy zoom(&scene, &SceneController::zoomAmountChanged);
        // Too close to the starting zoom to count as a change, hence no signal and no save.
        scene.setZoomAmount(5.00001f);
        QCOMPARE(zoom.count(), 0);
        QVERIFY(keysOf("scene").isEmpty());
        QSignalSpy lock(&scene, &SceneController::lockMouseInPlaceChanged);
        scene.setLockMouseInPlace(true);
        scene.setLockMouseInPlace(true);
        QCOMPARE(lock.count(), 1);
        QVERIFY(keysOf("scene").isEmpty());
        // Saving writes both persistent scene values at once. The mouse lock is not among them,
        // which the empty group above has shown.
        scene.setMouseSensitivity(2.0f);
        QCOMPARE(keysOf("scene"), (QStringList{"mouse_sensitivity", "zoom_amount"}));
        QSignalSpy root(&scene, &SceneController::rootFolderChanged);
        QSignalSpy relist(&scene, &SceneController::relistRootFolder);
        scene.setRootFolder(QUrl::fromLocalFile("/media"));
        // The first choice announces a new root; relistRootFolder is kept for setting the same
        // root again, where rootFolderChanged stays silent.
        QCOMPARE(relist.count(), 0);
        // The same root set again, as the user chose it again, is to be read anew.
        scene.setRootFolder(QUrl::fromLocalFile("/media"));
        QCOMPARE(root.count(), 1);
        QCOMPARE(relist.count(), 1);
    }

    void miscStereoLayoutFlagsExcludeEachOther()
    {
        MiscController misc;
        // Both signals write into one list because separate spies could not show which came first.
        // The flag being cleared has to be announced before the other is set, so that a listener
        // following the signals does not see both on.
        QStringList order;
        connect(&misc, &MiscController::sideBySideChanged, &misc,
                [&](bool v) { order << QStringLiteral("sideBySide %1").arg(v); });
        connect(&misc, &MiscController::topBottomChanged, &misc,
                [&](bool v) { order << QStringLiteral("topBottom %1").arg(v); });
        misc.setTopBottom(true);
        misc.setSideBySide(true);
        QCOMPARE(order, (QStringList{"topBottom 1", "topBottom 0", "sideBySide 1"}));
        QVERIFY(!misc.topBottom());
        order.clear();
        misc.setTopBottom(true);
        QCOMPARE(order, (QStringList{"sideBySide 0", "topBottom 1"}));
        order.clear();
        // The flag is already off, so this must do nothing, and in particular must leave topBottom
        // on.
        misc.setSideBySide(false);
        QVERIFY(order.isEmpty());
        QVERIFY(keysOf("misc").isEmpty());
    }

    void miscSavesOnlyTheDisplayAids()
    {
        MiscController misc;
        misc.setEvGain(1.0f);
        misc.setLightIntensity(0.7f);
        misc.setContrast(0.2f);
        misc.setStretch(true);
        misc.setFlipEyesForAsset(true);
        QVERIFY(keysOf("misc").isEmpty());
        misc.setWireframeEnabled(true);
        // The first save writes all three stored values, while the five set above stay out of the
        // group.
        QCOMPARE(keysOf("misc").size(), 3);
        QCOMPARE(stored("misc/wireframe_enabled").toBool(), true);
    }

    void menuPaneWritesAllSections()
    {
        MenuPaneController menu;
        QVERIFY(!menu.cursorVisible());
        menu.setCursorVisible(true);
        QCOMPARE(keysOf("menu_pane").size(), 7);
        QVERIFY(keysOf("menu_pane").contains("spacemouse_visible"));
        MenuPaneController again;
        QVERIFY(again.cursorVisible());
        QVERIFY(!again.cameraVisible());
    }

    void spaceMouseAndVideoAnnounceChangesOnly()
    {
        SpaceMouseController spaceMouse;
        QSignalSpy enabled(&spaceMouse, &SpaceMouseController::enabledChanged);
        spaceMouse.setEnabled(true);
        spaceMouse.setEnabled(true);
        QCOMPARE(enabled.count(), 1);
        QCOMPARE(spaceMouse.sensitivity(), spaceMouse.defaultSensitivity());

        VideoController video;
        QSignalSpy timestamp(&video, &VideoController::currentTimestampChanged);
        // The timestamp starts at 0.0, so this is no change.
        video.setCurrentTimestamp(0.0);
        QCOMPARE(timestamp.count(), 0);
        video.setCurrentTimestamp(1.5);
        QCOMPARE(timestamp.count(), 1);
        // Looks at the keys of all groups, so it covers both controllers of this test.
        QVERIFY(QSettings().allKeys().isEmpty());
    }
};

// A QCoreApplication is enough here: no window is created, and QColor is a plain value type.
QTEST_GUILESS_MAIN(ControllerTests)
#include "ControllerTests.moc"
