import QtQuick
import QtTest
import Brakwell

Item {
    id: top
    width: 400
    height: 200

    Component {
        id: sliderComponent
        // A controlled slider as the pages use it: the proposal comes back as the value.
        CustomSlider {
            width: 200
            from: -10
            to: 30
            value: 10
            onMoved: proposedValue => value = proposedValue
        }
    }

    SignalSpy {
        id: movedSpy
        signalName: "moved"
    }

    TestCase {
        name: "CustomSlider"
        when: windowShown

        property var slider

        function init() {
            Scene.shiftPressed = false;
            slider = createTemporaryObject(sliderComponent, top, {y: 50});
            movedSpy.clear();
            movedSpy.target = slider;
        }

        function lastProposal() {
            return movedSpy.signalArguments[movedSpy.count - 1][0];
        }

        function drag(fromX, toX) {
            const y = slider.height / 2;
            mousePress(slider, fromX, y);
            mouseMove(slider, toX, y, -1, Qt.LeftButton);
            mouseRelease(slider, toX, y);
        }

        // x in the control's coordinates; the track starts at the padding (5) and is 190 wide.
        function test_coarseProposals_data() {
            return [
                {tag: "track's left end", x: 5, expected: -10},
                {tag: "middle of the control", x: 105, expected: 10},
                {tag: "left of the track", x: -50, expected: -10},
                {tag: "track's right end proposes 0.95", x: 195, expected: -10 + 0.95 * 40},
                {tag: "twice the padding past the end reaches to", x: 205, expected: 30},
                {tag: "far past the end stays at to", x: 500, expected: 30},
            ];
        }

        function test_coarseProposals(data) {
            drag(100, data.x);
            compare(movedSpy.count, 1);
            fuzzyCompare(lastProposal(), data.expected, 1e-9);
        }

        function test_pressAndHoverProposeNothing() {
            mouseMove(slider, 20, slider.height / 2);
            mouseMove(slider, 80, slider.height / 2);
            mouseClick(slider, 120, slider.height / 2);
            compare(movedSpy.count, 0);
            compare(slider.value, 10);
        }

        function test_doubleClickProposesDefault() {
            slider.defaultValue = 25;
            mouseDoubleClickSequence(slider, 40, slider.height / 2);
            compare(lastProposal(), 25);
            // No default set: 0 is proposed even where 0 lies outside the range.
            slider.from = 1;
            slider.defaultValue = 0;
            mouseDoubleClickSequence(slider, 40, slider.height / 2);
            compare(lastProposal(), 0);
        }

        function test_fineModeCountsFromThePressPoint() {
            const y = slider.height / 2;
            const pressX = 100;
            // The shell records every press in global coordinates.
            Scene.mousePressedX = slider.mapToGlobal(pressX, y).x;
            Scene.shiftPressed = true;
            mousePress(slider, pressX, y);
            // The base is the value when fine mode began (10, normalised 0.5), not the pointer.
            mouseMove(slider, pressX + 100, y, -1, Qt.LeftButton);
            fuzzyCompare(lastProposal(), -10 + (0.5 + 100 / 200 * 0.1) * 40, 1e-6);
            mouseMove(slider, pressX - 40, y, -1, Qt.LeftButton);
            fuzzyCompare(lastProposal(), -10 + (0.5 - 40 / 200 * 0.1) * 40, 1e-6);
            // Releasing Shift during the drag returns to the pointer's own position.
            Scene.shiftPressed = false;
            mouseMove(slider, pressX - 50, y, -1, Qt.LeftButton);
            fuzzyCompare(lastProposal(), -10 + (pressX - 50 - 5) / 200 * 40, 1e-6);
            mouseRelease(slider, pressX - 50, y);
        }

        function test_fineModeStaysInRange() {
            const y = slider.height / 2;
            Scene.mousePressedX = slider.mapToGlobal(100, y).x;
            Scene.shiftPressed = true;
            slider.fineAdjustmentFactor = 5;
            mousePress(slider, 100, y);
            mouseMove(slider, 300, y, -1, Qt.LeftButton);
            compare(lastProposal(), 30);
            mouseMove(slider, -100, y, -1, Qt.LeftButton);
            compare(lastProposal(), -10);
            mouseRelease(slider, -100, y);
        }

        function test_shiftPressedMidDragTakesTheValueOfThatMoment() {
            const y = slider.height / 2;
            Scene.mousePressedX = slider.mapToGlobal(50, y).x;
            mousePress(slider, 50, y);
            mouseMove(slider, 105, y, -1, Qt.LeftButton);
            fuzzyCompare(slider.value, 10, 1e-6);
            Scene.shiftPressed = true;
            // The base is now 10 (normalised 0.5) while the offset counts from the press at 50.
            mouseMove(slider, 110, y, -1, Qt.LeftButton);
            fuzzyCompare(lastProposal(), -10 + (0.5 + 60 / 200 * 0.1) * 40, 1e-6);
            mouseRelease(slider, 110, y);
        }

        function test_valueOutsideRangeIsNotClamped() {
            const handle = findChild(slider, "handle");
            slider.value = 50;
            // Normalised 1.5 of the 190 wide track, centred.
            fuzzyCompare(handle.x, 1.5 * 190 - handle.width / 2, 1e-6);
        }

        function test_disabledSliderProposesNothing() {
            slider.enabled = false;
            drag(100, 150);
            mouseDoubleClickSequence(slider, 100, slider.height / 2);
            compare(movedSpy.count, 0);
            verify(!findChild(slider, "activePart").visible);
            compare(findChild(slider, "handle").color, findChild(slider, "sliderBar").color);
        }
    }
}
