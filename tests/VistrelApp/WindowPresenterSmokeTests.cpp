/*
 * Runs the real presenter program as a child process on an X display and judges it from outside:
 * by a pixel on the screen, its exit state and its printed output. Each test makes a temporary
 * working folder, starts the program there with extra environment entries, and waits for it to
 * end. The first test also builds the media, links and config before the start, and between the
 * first frame and the exit it sends a close request over an X connection of its own.
 */
#include "ShellTestApplication.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <string>

namespace {

using shelltest::processUntil;

// Compared byte for byte with the window's _NET_WM_NAME, trailing space included, so it must
// change together with the title the program sets.
const QByteArray title = "Vistrel Presenter - v0.4.18 - 2025-12-10 -- ";

// Looks a name up on the server, creating the atom if it does not exist yet (the 0 argument).
// Without a reply the result is XCB_ATOM_NONE; free accepts the null pointer.
xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return result;
}

// Asks the presenter's main window to close as a window manager would (the title bar's button,
// Alt+F4): WM_DELETE_WINDOW. False when no top-level window carries the presenter's title.
bool requestClose()
{
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        xcb_disconnect(connection);
        return false;
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_atom_t netWmName = atom(connection, "_NET_WM_NAME");
    bool sent = false;
    xcb_query_tree_reply_t* tree =
        xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr);
    if (tree) {
        const xcb_window_t* children = xcb_query_tree_children(tree);
        // Only direct children of the root are searched, so the main window is found as long as no
        // window manager has put it inside a frame. The loop stops at the first match.
        for (int i = 0; i < xcb_query_tree_children_length(tree) && !sent; ++i) {
            xcb_get_property_reply_t* name = xcb_get_property_reply(
                connection,
                xcb_get_property(connection, 0, children[i], netWmName, XCB_GET_PROPERTY_TYPE_ANY, 0, 256),
                nullptr);
            // The read length of 256 counts 32-bit units, so up to 1024 bytes of the name arrive,
            // enough for the whole title.
            if (name && QByteArray(static_cast<const char*>(xcb_get_property_value(name)),
                                   xcb_get_property_value_length(name)) == title) {
                xcb_client_message_event_t message{};
                message.response_type = XCB_CLIENT_MESSAGE;
                // Format 32 makes the server treat the payload as 32-bit values, matching the use
                // of data32 below.
                message.format = 32;
                message.window = children[i];
                message.type = atom(connection, "WM_PROTOCOLS");
                message.data.data32[0] = atom(connection, "WM_DELETE_WINDOW");
                message.data.data32[1] = XCB_CURRENT_TIME;
                // With an empty event mask the server delivers the event to the client that
                // created the window, whatever events that client selected.
                xcb_send_event(connection, 0, children[i], XCB_EVENT_MASK_NO_EVENT,
                               reinterpret_cast<const char*>(&message));
                // A round trip: the server has handled the request before we disconnect.
                free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
                sent = true;
            }
            free(name);
        }
        free(tree);
    }
    xcb_disconnect(connection);
    // True means the request was sent, not that the program has closed; the caller waits for that
    // itself.
    return sent;
}

// Starts the program in `work` with a settings folder of its own and the X11 platform.
void startPresenter(QProcess& presenter, const QTemporaryDir& work, const QStringList& extraEnvironment)
{
    presenter.setWorkingDirectory(work.path());
    presenter.setProcessChannelMode(QProcess::MergedChannels);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("QT_QPA_PLATFORM", "xcb");
    environment.insert("XDG_CONFIG_HOME", work.filePath("settings"));
    // The name ends at the first '=' and the rest is the value, so a value may itself contain '='.
    // These entries come last and win over the ones set above.
    for (const QString& entry : extraEnvironment)
        environment.insert(entry.section('=', 0, 0), entry.section('=', 1));
    presenter.setProcessEnvironment(environment);
    // Only begins the start; the caller has to wait for the process to be running or finished.
    presenter.start(OX_RUNTIME_DIR "/Vistrel_Presenter", {});
}

// Each channel may differ by up to 3 either way: for 0x33 (51) the values 48 to 54 pass.
bool near(const QColor& actual, int r, int g, int b)
{
    return std::abs(actual.red() - r) <= 3 && std::abs(actual.green() - g) <= 3 &&
           std::abs(actual.blue() - b) <= 3;
}

// Applies the sRGB transfer curve to a linear 0 to 255 channel. For example 51 is 0.2, which
// encodes to about 0.4845 and rounds to 124; likewise 102 gives 170 and 153 gives 203.
int srgbEncoded(int linear)
{
    const double v = linear / 255.0;
    const double encoded = v <= 0.0031308 ? v * 12.92 : 1.055 * std::pow(v, 1.0 / 2.4) - 0.055;
    return int(std::lround(encoded * 255.0));
}

// The real program under Xvfb on a generated media tree, with the validation layer on: its first
// frame shows the configured background, and a close request from outside ends it cleanly.
TEST(WindowPresenterSmoke, StartsShowsItsFirstFrameAndQuitsCleanly)
{
    if (!shelltest::hasDisplay())
        GTEST_SKIP() << "no X display to open a window on";
    shelltest::application();

    QTemporaryDir work;
    const QString media = work.filePath("media");
    ASSERT_EQ(QProcess::execute(OX_SOURCE_DIR "/scripts/make-sample-media", {media}), 0);
    // The program reads its shaders and assets relative to its working folder.
    ASSERT_TRUE(QFile::link(OX_RUNTIME_DIR "/lumora", work.filePath("lumora")));
    ASSERT_TRUE(QFile::link(OX_RUNTIME_DIR "/assets", work.filePath("assets")));
    QFile config(work.filePath("config.json"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly));
    config.write(QByteArray(R"({"background_color": "#336699", "root_folder": ")") + media.toUtf8() + "\"}");
    config.close();

    // Declared after the temporary folder, so if an assertion leaves the test early the process is
    // ended before its folder is removed.
    QProcess presenter;
    startPresenter(presenter, work, {"VK_INSTANCE_LAYERS=VK_LAYER_KHRONOS_validation"});
    ASSERT_TRUE(presenter.waitForStarted(10000));

    // The render window fills the main window's left part, which starts at the screen's origin.
    QScreen* screen = QGuiApplication::primaryScreen();
    QColor seen;
    const bool firstFrame = processUntil(
        [&] {
            // A program that has ended cannot pass, even if the pixel happens to have the right
            // colour.
            if (presenter.state() == QProcess::NotRunning)
                return false;
            seen = screen->grabWindow(0, 100, 100, 1, 1).toImage().pixelColor(0, 0);
            // Accepts the configured colour as it stands (51, 102, 153), or as it looks when those
            // values are taken as linear and encoded on output (124, 170, 203).
            return near(seen, 0x33, 0x66, 0x99) ||
                   near(seen, srgbEncoded(0x33), srgbEncoded(0x66), srgbEncoded(0x99));
        },
        30000);
    EXPECT_TRUE(firstFrame) << "last colour seen " << seen.name().toStdString();

    EXPECT_TRUE(requestClose());
    const bool finished = processUntil([&] { return presenter.state() == QProcess::NotRunning; }, 20000);
    // A program that ignores the close request is killed, so the test neither hangs nor leaves it
    // running; the check of finished below then fails with its output.
    if (!finished) {
        presenter.kill();
        presenter.waitForFinished();
    }
    // Read once, after the end, because readAll empties the buffer and the checks below all print
    // the text.
    const std::string output = presenter.readAll().toStdString();
    EXPECT_TRUE(finished) << output;
    EXPECT_EQ(presenter.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(presenter.exitCode(), 0) << output;
    // Validation messages need not change the exit code, so they are looked for in the merged
    // output.
    EXPECT_EQ(output.find("Validation Error"), std::string::npos) << output;
}

// Points the Vulkan loader at a driver file that does not exist. A normal exit with code 1 and the
// message tells a handled error from a crash.
TEST(WindowPresenterSmoke, WithoutAVulkanDriverItSaysSoAndEndsWithAnError)
{
    if (!shelltest::hasDisplay())
        GTEST_SKIP() << "no X display to open a window on";
    QTemporaryDir work;
    QProcess presenter;
    startPresenter(presenter, work, {"VK_ICD_FILENAMES=/nonexistent/icd.json"});
    ASSERT_TRUE(presenter.waitForFinished(20000));
    const std::string output = presenter.readAll().toStdString();
    EXPECT_EQ(presenter.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(presenter.exitCode(), 1) << output;
    EXPECT_NE(output.find("Failed to create QVulkanInstance"), std::string::npos) << output;
}

} // namespace
