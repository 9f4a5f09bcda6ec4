#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/VideoController.h>

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

namespace {

// What the application shell alone may set on the controllers (their read-only properties),
// reachable from the test files as `Shell`.
class Shell : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    Q_INVOKABLE void setAsset(QObject* scene, bool isModel, bool isVideo) const
    {
        auto* controller = qobject_cast<SceneController*>(scene);
        controller->setIsModel(isModel);
        controller->setIsVideo(isVideo);
    }

    Q_INVOKABLE void setPlayback(QObject* video, bool isDecoding, double duration, double currentTimestamp) const
    {
        auto* controller = qobject_cast<VideoController*>(video);
        controller->setIsDecoding(isDecoding);
        controller->setDuration(duration);
        controller->setCurrentTimestamp(currentTimestamp);
    }
};

class Setup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_settingsDir;

public Q_SLOTS:
    void applicationAvailable()
    {
        // The side menu's environment: its settings (kept in a folder of the test's own) and
        // the Material style in its dense variant.
        QCoreApplication::setOrganizationName("Norvane");
        QCoreApplication::setApplicationName("Vistrel_Presenter");
        QSettings::setDefaultFormat(QSettings::IniFormat);
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settingsDir.path());
        qputenv("QT_QUICK_CONTROLS_MATERIAL_VARIANT", "Dense");
        QQuickStyle::setStyle("Material");
    }

    void qmlEngineAvailable(QQmlEngine* engine)
    {
        // Each test file gets a fresh engine, hence fresh controllers; they start from defaults.
        QSettings().clear();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        engine->rootContext()->setContextProperty("Shell", new Shell(engine));
    }
};

} // namespace

QUICK_TEST_MAIN_WITH_SETUP(BrakwellQml, Setup)
#include "QmlTests.moc"
