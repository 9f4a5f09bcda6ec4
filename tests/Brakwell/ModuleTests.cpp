/*
 * Loads the module into real QML engines and checks what QML code and the host get from it:
 * singletons, creatable types, resource files and the root page. Each test that needs an engine
 * makes its own and passes it to importModule or loadRootPage before using the module's types.
 * Singletons belong to their engine, so a new engine acts as a new run of the application, and
 * only QSettings carries state from one to the next. Settings are not cleared between tests,
 * except by the one that checks them across runs.
 */
#include <qml/Brakwell/AppStyle.h>
#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/SceneController.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <memory>

// Pulls the statically linked plugin into the executable; without a reference the linker may drop
// it, and the import would fail at run time.
Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

namespace {

// Gives null when the QML fails to compile or to instantiate, after printing the errors, so
// callers must check the result. The engine has to outlive the object, which the tests ensure by
// declaring the engine first.
std::unique_ptr<QObject> create(QQmlEngine& engine, const QByteArray& qml)
{
    QQmlComponent component(&engine);
    // The source comes from memory; the URL merely serves as the base for relative paths and as
    // the name in error messages.
    component.setData(qml, QUrl("qrc:/test.qml"));
    std::unique_ptr<QObject> object(component.create());
    if (!object)
        qWarning() << component.errors();
    return object;
}

// As the side-menu host does: the module's files live under the resource prefix "/qt/qml", and
// an engine knows the module's types once QML in it has imported the module.
void importModule(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine);
    component.setData("import QtQml\nimport Brakwell 1.0\nQtObject {}\n", QUrl("qrc:/import.qml"));
    std::unique_ptr<QObject> object(component.create());
    // On failure QVERIFY2 marks the test as failed but returns from this helper alone, so the
    // calling test carries on.
    QVERIFY2(object, qPrintable(component.errorString()));
}

// As the side-menu host loads the root page.
std::unique_ptr<QObject> loadRootPage(QQmlEngine& engine)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    QQmlComponent component(&engine, QUrl("qrc:/qt/qml/common/qml/side_menu.qml"));
    std::unique_ptr<QObject> page(component.create());
    if (!page)
        qWarning() << component.errors();
    return page;
}

// The page's expanded sections, by their titles' names; a title the page lacks is listed as missing.
QStringList openSections(const QObject& page)
{
    QStringList open;
    for (const char* title : {"video_section_title", "image_light_section_title", "camera_section_title",
                              "cursor_section_title", "navigation_section_title", "misc_section_title"}) {
        // findChild searches the whole tree below the page by objectName. A renamed title then
        // shows up as a "missing" entry and fails the comparison, instead of passing for a closed
        // section.
        const auto* toggle = page.findChild<QObject*>(title);
        if (!toggle)
            open.append(QStringLiteral("missing ") + title);
        else if (toggle->property("isVisible").toBool())
            open.append(title);
    }
    return open;
}

// The type id is found only once the module is registered, hence importModule first. The engine
// creates the instance on first use and owns it, so the pointer must not be deleted or kept beyond
// the engine. A type other than T gives null.
template <typename T>
T* singleton(QQmlEngine& engine, const char* name)
{
    return engine.singletonInstance<T*>(qmlTypeId("Brakwell", 1, 0, name));
}

} // namespace

class ModuleTests : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

private Q_SLOTS:
    // There is no init slot to empty the store, so what one test saves is still there for the
    // next.
    void initTestCase()
    {
        QCoreApplication::setOrganizationName("Norvane");
        QCoreApplication::setApplicationName("Vistrel_Presenter");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
    }

    void singletonsAreReachableFromQml()
    {
        QQmlEngine engine;
        importModule(engine);
        // This import names no version, while the other snippets ask for 1.0; both forms have to
        // work.
        auto object = create(engine, R"(
            import QtQuick
            import Brakwell
            QtObject {
                property var all: [Style, Camera, Cursor, MenuPane, Misc, Scene, SpaceMouse, Video]
                property color accent: Style.accent
                property int left: Camera.DisplayMode.Left
                property int crossHair: Cursor.CursorType.CrossHair
                property real eyeDistance: Camera.eyeDistance
            })");
        QVERIFY(object);
        const QVariantList all = object->property("all").toList();
        QCOMPARE(all.size(), 8);
        for (const QVariant& entry : all)
            QVERIFY(entry.value<QObject*>() != nullptr);
        QCOMPARE(object->property("accent").value<QColor>(), QColor(120, 61, 188));
        // Controllers save enums as numbers, so this value is also what a settings file holds for
        // Left.
        QCOMPARE(object->property("left").toInt(), 2);
        QCOMPARE(object->property("crossHair").toInt(), 2);
        // QML widens the float to a double, which no longer equals the literal 0.06, so the
        // comparison is made after converting back to float.
        QCOMPARE(object->property("eyeDistance").toFloat(), 0.06f);
    }

    void oneSetOfControllersPerEngine()
    {
        QQmlEngine first;
        QQmlEngine second;
        importModule(first);
        importModule(second);
        auto* camera = singleton<CameraController>(first, "Camera");
        QVERIFY(camera);
        // A repeated lookup must return the same object, or QML and C++ would work on different
        // state.
        QCOMPARE(singleton<CameraController>(first, "Camera"), camera);
        auto* other = singleton<CameraController>(second, "Camera");
        QVERIFY(other);
        QVERIFY(other != camera);
        QVERIFY(singleton<SceneController>(first, "Scene"));
    }

    void styleValues()
    {
        QQmlEngine engine;
        importModule(engine);
        auto* style = singleton<AppStyle>(engine, "Style");
        QVERIFY(style);
        QCOMPARE(style->accent(), QColor(120, 61, 188));
        // The background is the palette's window colour, so changing one without the other breaks
        // this line.
        QCOMPARE(style->background(), style->palette().color(QPalette::Window));
        QCOMPARE(style->background(), QColor(53, 53, 53));
        QCOMPARE(style->palette().color(QPalette::WindowText), QColor(Qt::white));
        QCOMPARE(style->fontDefault().family(), QString("Segoe UI"));
        QCOMPARE(style->fontDefault().pointSize(), 11);
        QCOMPARE(style->fontH1().pointSize(), 40);
    }

    void moduleTypes_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("requiredProperties");
        for (const char* type :
             {"ButtonX", "CheckBoxX", "CursorMenu", "CameraMenu", "DirectoriesListView", "MainMenu",
              "ImageLightMenu", "SpaceMouseMenu", "VideoMenu", "SliderValue", "NonLinearSliderValue",
              "SectionTitle", "Logos", "CustomSlider", "MiscMenu"})
            QTest::newRow(type) << QString(type) << QString();
        // PageBase has a row of its own because it cannot be created without a title; the text is
        // inserted between the braces of the snippet.
        QTest::newRow("PageBase") << QString("PageBase") << QString("title: \"Page\"");
    }

    void moduleTypes()
    {
        QFETCH(QString, type);
        QFETCH(QString, requiredProperties);
        QQmlEngine engine;
        importModule(engine);
        auto object = create(engine, QStringLiteral("import Brakwell 1.0\n%1 { %2 }\n").arg(type, requiredProperties).toUtf8());
        QVERIFY(object);
    }

    void moduleFilesAreResources()
    {
        for (const char* file : {":/qt/qml/Brakwell/qmldir", ":/qt/qml/Brakwell/qml/checked.svg",
                                 ":/qt/qml/Brakwell/qml/unchecked.svg", ":/qt/qml/Brakwell/qml/norvane.png",
                                 ":/qt/qml/Brakwell/qml/brakwell_white.svg"})
            QVERIFY2(QFile::exists(file), file);
        QFile qmldir(":/qt/qml/Brakwell/qmldir");
        QVERIFY(qmldir.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(qmldir.readAll()).split('\n', Qt::SkipEmptyParts);
        // Only the first seven lines are compared, so types listed after ButtonX may change
        // freely, but ButtonX must stay the first.
        QCOMPARE(lines.mid(0, 7), (QStringList{"module Brakwell", "linktarget Norvane_QT_Common_Brakwell_QMLplugin",
                                               "optional plugin Norvane_QT_Common_Brakwell_QMLplugin",
                                               "classname BrakwellPlugin",
                                               "typeinfo Norvane_QT_Common_Brakwell_QML.qmltypes",
                                               "prefer :/qt/qml/Brakwell/", "ButtonX 1.0 qml/ButtonX.qml"}));
    }

    void rootPageModule()
    {
        QFile qmldir(":/qt/qml/common/qmldir");
        QVERIFY(qmldir.open(QIODevice::ReadOnly));
        // Here the whole file is compared, so adding a type entry to the root module fails this
        // test.
        QCOMPARE(QString::fromUtf8(qmldir.readAll()).split('\n', Qt::SkipEmptyParts),
                 (QStringList{"module common", "linktarget Norvane_Qt_Commonplugin",
                              "optional plugin Norvane_Qt_Commonplugin", "classname commonPlugin",
                              "typeinfo Norvane_Qt_Common.qmltypes", "prefer :/qt/qml/common/"}));
    }

    // Each run loads the root page in an engine of its own; what is open in one run is open in the next.
    void rootPageKeepsOpenSectionsAcrossRuns()
    {
        // Earlier tests share this store, and a section left open there would break the first
        // check.
        QSettings().clear();
        {
            QQmlEngine engine;
            auto page = loadRootPage(engine);
            QVERIFY(page);
            QCOMPARE(openSections(*page), QStringList());
            auto* camera = page->findChild<QObject*>("camera_section_title");
            QVERIFY(camera);
            // Emits the title's signal directly, as a click would, so the page needs no window and
            // no mouse events.
            QVERIFY(QMetaObject::invokeMethod(camera, "clicked"));
            QCOMPARE(openSections(*page), QStringList{"camera_section_title"});
        }
        QCOMPARE(QSettings().value("menu_pane/camera_visible").toBool(), true);
        {
            // With new controllers in a new engine, the open section can come only from the stored
            // settings. The page is declared after the engine and so is destroyed before it.
            QQmlEngine engine;
            auto page = loadRootPage(engine);
            QVERIFY(page);
            QCOMPARE(openSections(*page), QStringList{"camera_section_title"});
        }
    }
};

// Unlike the controller tests, these need a GUI application, since they create visual items and
// use fonts.
QTEST_MAIN(ModuleTests)
#include "ModuleTests.moc"
