import QtQuick
import QtTest
import QtQuick.Controls
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 600

    // As the main page places it: the cursor page acts on models only.
    CursorMenu {
        id: page
        width: 380
        enabled: Scene.isModel
    }

    TestCase {
        name: "CursorMenu"
        when: windowShown

        function init() {
            // Off every control, and no tool tip left over the next target: after a click the
            // test's synthetic moves do not always end the hover, so the tip is closed here.
            mouseMove(top, top.width - 1, top.height - 1);
            ToolTip.toolTip.close();
            tryVerify(() => !ToolTip.toolTip.visible);
            Shell.setAsset(Scene, true, false);
            Scene.shiftPressed = false;
            Cursor.displayMode = Cursor.CursorDisplayMode.ThreeDimensionalOnly;
            Cursor.cursor = Cursor.CursorType.Ball;
            Cursor.scaleFactor = 1;
            Cursor.hue = 167;
            waitForRendering(page);
        }

        function control(title) {
            const found = Pages.find(page, title);
            verify(found, title);
            return found;
        }

        function test_typeChoice() {
            const choice = findChild(page, "cursorTypeChoice");
            Cursor.cursor = Cursor.CursorType.Sphere;
            compare(choice.currentText, "Sphere");
            choice.forceActiveFocus();
            keyClick(Qt.Key_Home);
            compare(choice.currentText, "Default");
            compare(Cursor.cursor, Cursor.CursorType.Ball);
        }

        function test_systemCursorOnlyHidesTheCursorProperties() {
            const choice = findChild(page, "cursorDisplayModeChoice");
            const properties = findChild(page, "cursorProperties");
            compare(choice.currentText, "3D Cursor only");
            choice.forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(Cursor.displayMode, Cursor.CursorDisplayMode.SystemCursorOnly);
            verify(!properties.visible);
            keyClick(Qt.Key_Up);
            compare(Cursor.displayMode, Cursor.CursorDisplayMode.ThreeDimensionalOnly);
            verify(properties.visible);
            // Space in the main window cycles the mode; the choice moves with it.
            Cursor.cycleDisplayMode();
            compare(choice.currentText, "System mouse cursor only");
            Cursor.cycleDisplayMode();
            compare(choice.currentText, "Both Cursors");
            verify(properties.visible);
        }

        function test_sizeFineModeMovesAThousandthOfTheRange() {
            const size = control("Size");
            const y = size.height / 2;
            const slider = findChild(size, "sliderBar").parent.parent;
            const startX = slider.x + 20;
            Scene.mousePressedX = size.mapToGlobal(startX, y).x;
            Scene.shiftPressed = true;
            mousePress(size, startX, y);
            mouseMove(size, startX + slider.width, y, -1, Qt.LeftButton);
            mouseRelease(size, startX + slider.width, y);
            fuzzyCompare(Cursor.scaleFactor, 1 + 0.001 * (5.0 - 0.1), 1e-5);
        }

        function test_hueDoubleClickAndNoValueField() {
            const hue = control("Hue");
            Cursor.hue = 20;
            verify(!findChild(hue, "valueField").visible);
            mouseDoubleClickSequence(hue, hue.width / 2, hue.height / 2);
            compare(Cursor.hue, 167);
        }

        function test_withoutModelThePageIsDisabledButKeepsTheHueGradient() {
            Shell.setAsset(Scene, false, false);
            const hue = control("Hue");
            const size = control("Size");
            verify(!hue.enabled && !size.enabled);
            verify(!findChild(page, "cursorTypeChoice").enabled);
            // The track's middle shows the gradient's cyan, not the disabled grey.
            const bar = findChild(hue, "sliderBar");
            const at = bar.mapToItem(top, bar.width / 2, bar.height / 2);
            const middle = grabImage(top).pixel(at.x, at.y);
            verify(middle.g > 0.8 && middle.b > 0.8 && middle.r < 0.4, middle);
            mouseDoubleClickSequence(size, size.width / 2, size.height / 2);
            Cursor.scaleFactor = 2;
            mouseDoubleClickSequence(size, size.width / 2, size.height / 2);
            compare(Cursor.scaleFactor, 2);
            Shell.setAsset(Scene, true, false);
            verify(size.enabled);
        }
    }
}
