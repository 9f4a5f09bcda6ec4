#include <qml/Brakwell/SceneController.h>
#include <qml/Brakwell/VideoController.h>
#include <tests/Brakwell/UnreadableFolder.h>

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickStyle>
#include <QSettings>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtQuickTest>

#include <memory>

Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

namespace {

// What the application shell alone may set on the controllers (their read-only properties), the
// settings store and the system's URL handler (web addresses land here), reachable from the test
// files as `Shell`.
class Shell : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_mediaTree;
    QTemporaryDir m_scratch;
    std::unique_ptr<UnreadableFolder> m_unreadable;
    QStringList m_openedUrls;

public:
    explicit Shell(QObject* parent)
        : QObject(parent)
    {
        QDesktopServices::setUrlHandler("https", this, "openUrl");
    }

    ~Shell() override { QDesktopServices::unsetUrlHandler("https"); }

    Q_INVOKABLE void openUrl(const QUrl& url) { m_openedUrls.append(url.toString()); }
    Q_INVOKABLE QStringList openedUrls() const { return m_openedUrls; }

    Q_INVOKABLE QVariant storedSetting(const QString& key) const { return QSettings().value(key); }

    // A media root with a folder of each kind, one whose name sorts before "." and entries that
    // the folders' name filters keep or drop.
    Q_INVOKABLE QUrl mediaTree()
    {
        if (!m_mediaTree) {
            m_mediaTree = std::make_unique<QTemporaryDir>();
            const QDir root(m_mediaTree->path());
            for (const char* folder : {"models", "stills", "videos", "(2024) trip"})
                root.mkdir(folder);
            for (const char* file : {"c.Png", "notes.txt", "models/a.obj", "models/b.GLB", "models/b.png",
                                     "stills/x.jpg", "stills/y.tif", "stills/z.mp4", "videos/v.mp4",
                                     "(2024) trip/t.mp4"}) {
                QFile(root.filePath(file)).open(QIODevice::WriteOnly);
            }
        }
        return QUrl::fromLocalFile(m_mediaTree->path());
    }

    // A root whose own name and whose folders' names hold characters that URLs give a meaning
    // to; each folder holds one picture named after it.
    Q_INVOKABLE QUrl oddTree()
    {
        const QDir root(m_scratch.filePath("media #1? 100%"));
        if (!root.exists()) {
            root.mkpath(".");
            for (const QString& folder : oddFolderNames()) {
                root.mkdir(folder);
                QFile(root.filePath(folder + "/inside.jpg")).open(QIODevice::WriteOnly);
            }
        }
        return QUrl::fromLocalFile(root.path());
    }
    Q_INVOKABLE static QStringList oddFolderNames()
    {
        return {"#hash & 'quote'", "what?", "100%", "a%41b", "semi;colon [x]"};
    }

    // A root with more files than its file list shows at once.
    Q_INVOKABLE QUrl crowdedTree()
    {
        const QDir root(m_scratch.filePath("crowded"));
        if (!root.exists()) {
            root.mkpath(".");
            for (int i = 1; i <= 14; ++i)
                QFile(root.filePath(QString("picture %1.jpg").arg(i, 2, 10, QChar('0'))))
                    .open(QIODevice::WriteOnly);
        }
        return QUrl::fromLocalFile(root.path());
    }

    Q_INVOKABLE static QString localPath(const QUrl& url) { return url.toLocalFile(); }

    // Changes on disk made behind the browser's back.
    Q_INVOKABLE static bool makeFolder(const QUrl& parent, const QString& name)
    {
        return QDir(parent.toLocalFile()).mkdir(name);
    }
    Q_INVOKABLE static bool removeFolder(const QUrl& parent, const QString& name)
    {
        return QDir(QDir(parent.toLocalFile()).filePath(name)).removeRecursively();
    }
    Q_INVOKABLE static bool moveFolder(const QUrl& from, const QUrl& to)
    {
        return QDir().rename(from.toLocalFile(), to.toLocalFile());
    }

    // A place in the scratch folder where nothing is yet.
    Q_INVOKABLE QUrl scratchUrl(const QString& name) const
    {
        return QUrl::fromLocalFile(m_scratch.filePath(name));
    }
    // Makes a folder and the entries under it: the names that end in "/" are folders.
    Q_INVOKABLE static bool makeTree(const QUrl& folder, const QStringList& entries)
    {
        const QDir root(folder.toLocalFile());
        bool made = root.mkpath(".");
        for (const QString& entry : entries)
            made = made && (entry.endsWith('/') ? root.mkpath(entry)
                                                : QFile(root.filePath(entry)).open(QIODevice::WriteOnly));
        return made;
    }

    // A folder that this thread may not list until restoreAccess().
    Q_INVOKABLE QUrl unreadableFolder()
    {
        m_unreadable = std::make_unique<UnreadableFolder>(m_scratch.filePath("locked"));
        return QUrl::fromLocalFile(m_unreadable->path());
    }
    Q_INVOKABLE void restoreAccess() { m_unreadable.reset(); }

    Q_INVOKABLE void setBrowsing(QObject* scene, const QUrl& rootFolder, const QUrl& currentFile) const
    {
        auto* controller = qobject_cast<SceneController*>(scene);
        controller->setRootFolder(rootFolder);
        controller->setCurrentFile(currentFile);
    }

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

public:
    Setup() { UnreadableFolder::closeToAllThreads(); }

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
