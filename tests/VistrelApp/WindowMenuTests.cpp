#include "ShellFixture.h"

#include <qml/Brakwell/CameraController.h>
#include <qml/Brakwell/CursorController.h>
#include <qml/Brakwell/MenuPaneController.h>
#include <qml/Brakwell/MiscController.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWidget>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace {

using shelltest::processUntil;

// The main window's side menu driven by the platform's own input path: mouse clicks and keys go
// to the main window's window as the windowing system delivers them, and from there to the widget
// and QML item they reach.
class WindowMenu : public shelltest::WindowShell
{
protected:
    // The menu with only the given sections open, in a window tall enough to show them.
    void start(std::initializer_list<void (MenuPaneController::*)(bool)> sections)
    {
        MenuPaneController* pane = menu()->menuPaneController();
        for (auto open : {&MenuPaneController::setVideoVisible, &MenuPaneController::setImageLightVisible,
                          &MenuPaneController::setCameraVisible, &MenuPaneController::setCursorVisible,
                          &MenuPaneController::setNavigationVisible, &MenuPaneController::setMiscVisible})
            (pane->*open)(std::find(sections.begin(), sections.end(), open) != sections.end());
        m_mainWindow->resize(1000, 980);
        show();
        watch();
        ASSERT_TRUE(processUntil([this] { return view()->rootObject() != nullptr; }));
    }

    QQuickWidget* view() const { return menu()->quickWidget(); }
    QWindow* window() const { return m_mainWindow->windowHandle(); }

    QQuickItem* item(const char* objectName) const
    {
        return view()->rootObject()->findChild<QQuickItem*>(QString::fromLatin1(objectName));
    }

    // The slider row titled `title`.
    QQuickItem* titled(const QString& title) const
    {
        for (QQuickItem* candidate : view()->rootObject()->findChildren<QQuickItem*>()) {
            if (candidate->property("title").toString() == title)
                return candidate;
        }
        return nullptr;
    }

    // Where an item's point lies in the main window.
    QPoint inWindow(QQuickItem* target, QPointF at) const
    {
        return view()->mapTo(m_mainWindow.get(), target->mapToScene(at).toPoint());
    }

    void click(QQuickItem* target)
    {
        QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier,
                          inWindow(target, QPointF(target->width() / 2, target->height() / 2)));
    }

    static QObject* popupOf(QQuickItem* choice) { return choice->property("popup").value<QObject*>(); }

    // Opens a choice's list with a click and waits until it has finished opening.
    QObject* openList(QQuickItem* choice)
    {
        QObject* popup = popupOf(choice);
        click(choice);
        EXPECT_TRUE(processUntil([&] { return popup->property("opened").toBool(); }));
        return popup;
    }

    static QQuickItem* entry(QObject* popup, int index)
    {
        QQuickItem* list = popup->property("contentItem").value<QQuickItem*>();
        QQuickItem* row = nullptr;
        QMetaObject::invokeMethod(list, "itemAtIndex", Q_RETURN_ARG(QQuickItem*, row), Q_ARG(int, index));
        return row;
    }

    void key(int key) { QTest::keyClick(window(), Qt::Key(key)); }

    // Lets a list that a key or a click would open start opening.
    static bool staysClosed(QObject* popup)
    {
        return !processUntil([&] { return popup->property("visible").toBool(); }, 300);
    }
};

// WCAG's contrast ratio of two colours: 1 for equal ones, 21 for black on white.
double contrast(const QColor& a, const QColor& b)
{
    const auto luminance = [](const QColor& c) {
        const auto linear = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct DropDown
{
    void (MenuPaneController::*section)(bool);
    const char* choice;
    int entries;
};

class WindowMenuDropDown : public WindowMenu, public testing::WithParamInterface<DropDown>
{
};

// Every entry of an open list is drawn in a colour that stands out from the background drawn
// behind it (sampled right of the entry's text).
TEST_P(WindowMenuDropDown, EntriesAreReadableOnTheirBackground)
{
    start({GetParam().section});
    QQuickItem* choice = item(GetParam().choice);
    ASSERT_NE(choice, nullptr);
    QObject* popup = openList(choice);
    const QImage shown = view()->grabFramebuffer();
    std::ostringstream seen;
    int readable = 0;
    for (int i = 0; i < GetParam().entries; ++i) {
        QQuickItem* row = entry(popup, i);
        ASSERT_NE(row, nullptr) << i;
        const QColor text =
            row->property("contentItem").value<QQuickItem*>()->property("color").value<QColor>();
        const QPoint behind = row->mapToScene(QPointF(row->width() - 8, row->height() / 2)).toPoint();
        const QColor background = shown.pixelColor(behind);
        seen << row->property("text").toString().toStdString() << ": " << text.name().toStdString() << " on "
             << background.name().toStdString() << "; ";
        // The style's own highlighted entry (its accent on the highlight) stands at about 2.9:1,
        // white on white at 1:1.
        if (contrast(text, background) >= 2.5)
            ++readable;
    }
    EXPECT_EQ(readable, GetParam().entries) << seen.str();
    QMetaObject::invokeMethod(popup, "close");
}

INSTANTIATE_TEST_SUITE_P(
    WindowCameraAndCursorPages, WindowMenuDropDown,
    testing::Values(DropDown{&MenuPaneController::setCameraVisible, "displayModeChoice", 4},
                    DropDown{&MenuPaneController::setCursorVisible, "cursorDisplayModeChoice", 3},
                    DropDown{&MenuPaneController::setCursorVisible, "cursorTypeChoice", 5}));

// After an entry was picked with the mouse the list keeps the focus; Space still only cycles the
// cursor mode: its release, whose press the shortcut used, does not open the list.
TEST_F(WindowMenu, SpaceAfterPickingAnEntryOnlyCyclesTheCursorMode)
{
    start({&MenuPaneController::setCursorVisible});
    CursorController* cursor = menu()->cursorController();
    cursor->setDisplayMode(CursorController::CursorDisplayMode::Both);
    QQuickItem* choice = item("cursorDisplayModeChoice");
    ASSERT_NE(choice, nullptr);
    QObject* popup = openList(choice);
    click(entry(popup, 1));
    ASSERT_TRUE(processUntil([&] { return !popup->property("visible").toBool(); }));
    ASSERT_EQ(cursor->displayMode(), CursorController::CursorDisplayMode::ThreeDimensionalOnly);
    ASSERT_TRUE(choice->hasActiveFocus());

    for (auto expected :
         {CursorController::CursorDisplayMode::SystemCursorOnly, CursorController::CursorDisplayMode::Both,
          CursorController::CursorDisplayMode::ThreeDimensionalOnly}) {
        key(Qt::Key_Space);
        EXPECT_TRUE(staysClosed(popup));
        EXPECT_EQ(cursor->displayMode(), expected);
    }
}

// Typing into a value field types: neither the fixed shortcuts nor a configured key act.
TEST_F(WindowMenu, KeysTypedIntoAValueFieldAreTheFieldsOwn)
{
    start({&MenuPaneController::setImageLightVisible});
    int configured = 0;
    m_mainWindow->setKeyMappings({{Qt::Key_N, 0, [&] { ++configured; }}});
    CursorController* cursor = menu()->cursorController();
    MiscController* misc = menu()->miscController();
    const auto cursorMode = cursor->displayMode();
    int viewAlls = 0;
    QObject::connect(menu()->cameraController(), &CameraController::viewAll, [&] { ++viewAlls; });

    QQuickItem* gain = titled("Gain:");
    ASSERT_NE(gain, nullptr);
    QQuickItem* field = gain->findChild<QQuickItem*>("valueField");
    click(field);
    ASSERT_TRUE(processUntil([&] { return field->hasActiveFocus(); }));
    QMetaObject::invokeMethod(field, "selectAll");
    for (char typed : QByteArray("1 cfwn"))
        QTest::keyClick(window(), typed);

    EXPECT_EQ(field->property("text").toString(), "1 cfwn");
    EXPECT_EQ(cursor->displayMode(), cursorMode);
    EXPECT_FALSE(misc->frustumViewEnabled());
    EXPECT_FALSE(misc->wireframeEnabled());
    EXPECT_EQ(viewAlls, 0);
    EXPECT_EQ(configured, 0);

    // Off the field the same keys are shortcuts again.
    QQuickItem* wireframe = nullptr;
    for (QQuickItem* child : titled("Wireframe")->childItems()) {
        if (child->property("checkable").isValid())
            wireframe = child;
    }
    ASSERT_NE(wireframe, nullptr);
    click(wireframe);
    ASSERT_TRUE(misc->wireframeEnabled());
    ASSERT_FALSE(field->hasActiveFocus());
    key(Qt::Key_N);
    key(Qt::Key_W);
    EXPECT_EQ(configured, 1);
    EXPECT_FALSE(misc->wireframeEnabled());
}

// An open list takes Return to confirm the highlighted entry and Escape to close unchanged.
TEST_F(WindowMenu, ReturnAndEscapeGoToAnOpenList)
{
    start({&MenuPaneController::setCameraVisible});
    CameraController* camera = menu()->cameraController();
    camera->setDisplayMode(CameraController::DisplayMode::Stereo);
    QQuickItem* choice = item("displayModeChoice");
    ASSERT_NE(choice, nullptr);

    QObject* popup = openList(choice);
    key(Qt::Key_Down);
    key(Qt::Key_Return);
    EXPECT_TRUE(processUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(camera->displayMode(), CameraController::DisplayMode::Mono);

    openList(choice);
    key(Qt::Key_Down);
    key(Qt::Key_Escape);
    EXPECT_TRUE(processUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(camera->displayMode(), CameraController::DisplayMode::Mono);
    EXPECT_FALSE(m_mainWindow->isFullScreen());
}

} // namespace
