#include "FifoWriter.h"
#include "ShellFixture.h"
#include "WarningCapture.h"

#include <qml/Brakwell/SceneController.h>

#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QQuickItem>
#include <QQuickWidget>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace {

using shelltest::processUntil;

// Some faults only show where a window manager frames and places the windows, which the test
// display lacks. Such a test runs itself again in a child process on a display of its own (Xvfb)
// managed by openbox; the marker variable tells the child that it is the run that acts.
constexpr const char* managedDisplayMarker = "OX_TEST_UNDER_WINDOW_MANAGER";

bool underWindowManager()
{
    return qEnvironmentVariableIsSet(managedDisplayMarker);
}

struct ManagedRun
{
    QString skipReason; // not empty: the run could not be made
    int exitCode = -1;
    QByteArray output;
};

// Whether a window manager announces itself on the display's root window.
bool windowManagerRunning(const QByteArray& display)
{
    xcb_connection_t* connection = xcb_connect(display.constData(), nullptr);
    bool running = false;
    if (!xcb_connection_has_error(connection)) {
        const char name[] = "_NET_SUPPORTING_WM_CHECK";
        xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
            connection, xcb_intern_atom(connection, 1, uint16_t(std::strlen(name)), name), nullptr);
        if (atom && atom->atom != XCB_ATOM_NONE) {
            const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
            xcb_get_property_reply_t* property = xcb_get_property_reply(
                connection, xcb_get_property(connection, 0, root, atom->atom, XCB_ATOM_WINDOW, 0, 1),
                nullptr);
            running = property && xcb_get_property_value_length(property) > 0;
            std::free(property);
        }
        std::free(atom);
    }
    xcb_disconnect(connection);
    return running;
}

// The server and the window manager run without the sanitizer preloads of the test's own run.
QProcessEnvironment plainEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove("LD_PRELOAD");
    environment.remove("LSAN_OPTIONS");
    return environment;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

// Runs the current test again on a new display with a window manager, and reports how it ended.
ManagedRun runUnderWindowManager()
{
    ManagedRun run;
    const QString xvfb = QStandardPaths::findExecutable("Xvfb");
    const QString openbox = QStandardPaths::findExecutable("openbox");
    if (xvfb.isEmpty() || openbox.isEmpty()) {
        run.skipReason = "needs Xvfb and the window manager openbox (scripts/install-deps installs them)";
        return run;
    }

    QProcess server;
    server.setProcessEnvironment(plainEnvironment());
    server.start(xvfb, {"-displayfd", "1", "-screen", "0", "1280x1024x24", "-nolisten", "tcp"});
    QByteArray number;
    for (QDeadlineTimer deadline(10000); !number.endsWith('\n') && !deadline.hasExpired();) {
        server.waitForReadyRead(100);
        number += server.readAllStandardOutput();
    }
    if (!number.endsWith('\n')) {
        stop(server);
        run.skipReason = "Xvfb did not start";
        return run;
    }
    const QByteArray display = ":" + number.trimmed();

    QProcess windowManager;
    QProcessEnvironment managed = plainEnvironment();
    managed.insert("DISPLAY", QString::fromLatin1(display));
    windowManager.setProcessEnvironment(managed);
    windowManager.start(openbox, {"--sm-disable"});
    for (QDeadlineTimer deadline(10000); !windowManagerRunning(display) && !deadline.hasExpired();)
        QThread::msleep(50);

    if (windowManagerRunning(display)) {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DISPLAY", QString::fromLatin1(display));
        environment.insert(managedDisplayMarker, "1");
        child.setProcessEnvironment(environment);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=%1.%2").arg(test->test_suite_name(), test->name())});
        child.waitForFinished(120000);
        run.output = child.readAll();
        run.exitCode = child.exitStatus() == QProcess::NormalExit ? child.exitCode() : -1;
        stop(child);
    } else {
        run.skipReason = "openbox did not start on the test's display";
    }
    stop(windowManager);
    stop(server);
    return run;
}

class WindowRootFolderDialog : public shelltest::WindowShell
{
protected:
    SceneController* scene() const { return menu()->sceneController(); }

    // Opens the dialog as the menu's "Browse..." does, and waits until it is on screen.
    QFileDialog* openDialog()
    {
        Q_EMIT scene()->OpenLoadModelDialog();
        QFileDialog* dialog = m_initializer->rootFolderDialog();
        EXPECT_NE(dialog, nullptr);
        if (dialog)
            EXPECT_TRUE(
                processUntil([&] { return dialog->windowHandle() && dialog->windowHandle()->isExposed(); }));
        return dialog;
    }

    static void click(QWidget* dialog, QWidget* target, QPoint at)
    {
        QTest::mouseClick(dialog->windowHandle(), Qt::LeftButton, Qt::NoModifier, target->mapTo(dialog, at));
    }

    static QJsonObject config()
    {
        QFile file("config.json");
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }
};

TEST_F(WindowRootFolderDialog, SetsTheFolderAndRewritesAnExistingConfig)
{
    writeConfig(R"({"background_color": "#000000", "root_folder": "/old"})");
    initialize();
    QTemporaryDir media;
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), "Select Root Folder");
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    dialog->setDirectory(media.path());
    static_cast<QDialog*>(dialog)->accept();

    EXPECT_EQ(scene()->rootFolder(), QUrl::fromLocalFile(media.path()));
    EXPECT_EQ(QSettings().value("lastDirName").toString(), media.path());
    EXPECT_FALSE(QSettings().value("lastFileDialogState").toByteArray().isEmpty());
    EXPECT_EQ(config().value("root_folder").toString(), media.path());
    EXPECT_EQ(config().value("background_color").toString(), "#000000");

    // The next dialog opens in the folder chosen last.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), media.path());
}

TEST_F(WindowRootFolderDialog, CreatesNoConfig)
{
    initialize();
    QTemporaryDir media;
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(media.path());
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(scene()->rootFolder(), QUrl::fromLocalFile(media.path()));
    EXPECT_FALSE(QFile::exists("config.json"));
}

// The root chosen again unchanged is read anew: no watch sees what changes on a share. Here the
// menu's own watch is kept from looking, and the folder is swapped for another one, whose changes
// the menu's folder model does not follow.
TEST_F(WindowRootFolderDialog, ChoosingTheSameRootAgainListsItAnew)
{
    QTemporaryDir media;
    const QString root = QDir(media.path()).filePath("root");
    const QString next = QDir(media.path()).filePath("next");
    ASSERT_TRUE(QDir().mkpath(root + "/models"));
    writeConfig(QJsonDocument(QJsonObject{{"root_folder", root}}).toJson());
    initialize();
    show();
    ASSERT_TRUE(processUntil([this] { return menu()->quickWidget()->rootObject() != nullptr; }));
    QObject* menuRoot = menu()->quickWidget()->rootObject();
    QObject* watch = menuRoot->findChild<QObject*>("rootWatch");
    QObject* folders = menuRoot->findChild<QObject*>("folderList");
    ASSERT_TRUE(watch && folders);
    watch->setProperty("interval", 3600 * 1000);
    // ".", ".." and "models".
    ASSERT_TRUE(processUntil([&] { return folders->property("count").toInt() == 3; }));

    ASSERT_TRUE(QDir().mkpath(next + "/models") && QDir(root).removeRecursively() &&
                QDir().rename(next, root));
    QTest::qWait(300);
    ASSERT_TRUE(QDir(root).mkdir("stills"));
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(root);
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_TRUE(processUntil([&] { return folders->property("count").toInt() == 4; }));
}

// A "config.json" that is a FIFO neither stalls the start nor is read, even with a writer behind
// it; the program starts with its defaults and the dialog leaves the FIFO in place.
TEST_F(WindowRootFolderDialog, LeavesAFifoConfigAlone)
{
    FifoWriter fifo("config.json", R"({"root_folder": "/from/fifo", "autoplay_video": true})");
    ASSERT_TRUE(fifo.made());
    shelltest::WarningCapture warnings;
    initialize();
    EXPECT_FALSE(m_initializer->config().read);
    EXPECT_NE(scene()->rootFolder(), QUrl::fromLocalFile("/from/fifo"));
    EXPECT_EQ(warnings.count("not a regular file"), 1);

    QTemporaryDir media;
    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->setDirectory(media.path());
    static_cast<QDialog*>(dialog)->accept();
    EXPECT_EQ(scene()->rootFolder(), QUrl::fromLocalFile(media.path()));
    EXPECT_EQ(warnings.count("not a regular file"), 2);
    struct stat status = {};
    ASSERT_EQ(::lstat("config.json", &status), 0);
    EXPECT_TRUE(S_ISFIFO(status.st_mode)) << "replaced by a plain file";
}

// The folder the user clicks in the list, or the path typed into the dialog, is the new root; not
// the folder whose content the dialog shows.
TEST_F(WindowRootFolderDialog, TakesTheSelectedOrTypedFolder)
{
    writeConfig(R"({"root_folder": "/old"})");
    initialize();
    show();
    QTemporaryDir media;
    const QDir root(media.path());
    ASSERT_TRUE(root.mkdir("stills") && root.mkdir("models"));
    QSettings().setValue("lastDirName", media.path());

    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* list = dialog->findChild<QListView*>("listView");
    ASSERT_NE(list, nullptr);
    QModelIndex stills;
    ASSERT_TRUE(processUntil([&] {
        for (int row = 0; row < list->model()->rowCount(list->rootIndex()); ++row) {
            const QModelIndex index = list->model()->index(row, 0, list->rootIndex());
            if (index.data().toString() == "stills")
                stills = index;
        }
        return stills.isValid();
    }));
    click(dialog, list->viewport(), list->visualRect(stills).center());
    QPushButton* choose = dialog->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Open);
    ASSERT_NE(choose, nullptr);
    click(dialog, choose, choose->rect().center());

    const QString stillsPath = root.filePath("stills");
    EXPECT_EQ(scene()->rootFolder(), QUrl::fromLocalFile(stillsPath));
    EXPECT_EQ(QSettings().value("lastDirName").toString(), stillsPath);
    EXPECT_EQ(config().value("root_folder").toString(), stillsPath);

    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    auto* typed = dialog->findChild<QLineEdit*>("fileNameEdit");
    ASSERT_NE(typed, nullptr);
    click(dialog, typed, typed->rect().center());
    const QString modelsPath = root.filePath("models");
    for (QChar c : modelsPath)
        QTest::keyClick(dialog->windowHandle(), c.toLatin1());
    QTest::keyClick(dialog->windowHandle(), Qt::Key_Return);
    EXPECT_EQ(scene()->rootFolder(), QUrl::fromLocalFile(modelsPath));
    EXPECT_EQ(config().value("root_folder").toString(), modelsPath);
}

// Under a window manager the dialog first opens centred on the main window with its frame on the
// screen, and then always where it was closed.
TEST_F(WindowRootFolderDialog, ReopensWhereItWasClosed)
{
    if (!underWindowManager()) {
        const ManagedRun run = runUnderWindowManager();
        if (!run.skipReason.isEmpty())
            GTEST_SKIP() << run.skipReason.toStdString();
        EXPECT_EQ(run.exitCode, 0) << run.output.toStdString();
        return;
    }
    initialize();
    show();
    const auto framed = [](QWidget* window) {
        return processUntil([&] { return window->frameGeometry() != window->geometry(); });
    };
    ASSERT_TRUE(framed(m_mainWindow.get())) << "the window manager frames the main window";

    QFileDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(framed(dialog));
    const QPoint offCentre = dialog->frameGeometry().center() - m_mainWindow->frameGeometry().center();
    EXPECT_LE(offCentre.manhattanLength(), 2) << offCentre.x() << ", " << offCentre.y();
    EXPECT_GE(dialog->frameGeometry().top(), 0);
    EXPECT_GE(dialog->frameGeometry().left(), 0);

    const QPoint placed(300, 200);
    dialog->move(placed);
    ASSERT_TRUE(processUntil([&] { return dialog->pos() == placed; }));
    for (int cycle = 1; cycle <= 4; ++cycle) {
        dialog->reject();
        dialog = openDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_TRUE(framed(dialog));
        processUntil([&] { return dialog->pos() == placed; }, 1000);
        EXPECT_EQ(dialog->pos(), placed) << "after " << cycle << " closes";
    }
}

} // namespace
