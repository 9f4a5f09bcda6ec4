import QtQuick
import QtTest
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 300

    Component {
        id: separationComponent
        NonLinearSliderValue {
            width: 300
            from: 0.1
            mid: 6.5
            to: 50
            value: 6
            defaultValue: 6
            onMoved: fvalue => value = fvalue
        }
    }

    SignalSpy {
        id: movedSpy
        signalName: "moved"
    }

    TestCase {
        name: "NonLinearSliderValue"
        id: testCase
        when: windowShown

        property var control

        function init() {
            control = createTemporaryObject(separationComponent, top);
            movedSpy.clear();
            movedSpy.target = control;
        }

        function test_constants() {
            fuzzyCompare(control.cA, -1.004043, 1e-6);
            fuzzyCompare(control.cB, 1.104043, 1e-6);
            fuzzyCompare(control.cC, 3.832926, 1e-6);
        }

        function test_mapping_data() {
            return [
                {tag: "start", s: 0, v: 0.1},
                {tag: "quarter", s: 0.25, v: 1.87429},
                {tag: "middle", s: 0.5, v: 6.5},
                {tag: "three quarters", s: 0.75, v: 18.5596},
                {tag: "end", s: 1, v: 50},
            ];
        }

        function test_mapping(data) {
            fuzzyCompare(control.fromSliderValue(data.s), data.v, 1e-4);
            fuzzyCompare(control.toSliderValue(data.v), data.s, 1e-5);
        }

        function test_valueSixSitsBeforeTheMiddle() {
            fuzzyCompare(control.toSliderValue(6.0), 0.482010, 1e-6);
            const handle = findChild(control, "handle");
            const track = findChild(control, "sliderBar");
            fuzzyCompare(handle.x + handle.width / 2, 0.482010 * track.width, 1e-3);
        }

        function test_valueWithoutPositionSitsAtTheStart_data() {
            return [{tag: "at cA", value: -1.004043}, {tag: "below cA", value: -5}, {tag: "NaN", value: NaN}];
        }

        function test_valueWithoutPositionSitsAtTheStart(data) {
            if (data.tag === "at cA")
                data.value = control.cA;
            compare(control.toSliderValue(data.value), 0);
            control.value = data.value;
            const handle = findChild(control, "handle");
            compare(handle.x + handle.width / 2, 0);
        }

        function test_dragProposesMappedValues() {
            const slider = findChild(control, "sliderBar");
            const y = control.height / 2;
            const trackStart = slider.mapToItem(control, 0, 0).x;
            mousePress(control, trackStart + 10, y);
            // The inner slider divides by its whole width (track plus twice the padding 5).
            // Pointer positions are whole pixels; aim at three quarters and map what was hit.
            const x = Math.round(trackStart + 0.75 * (slider.width + 10));
            const s = (x - trackStart) / (slider.width + 10);
            verify(Math.abs(s - 0.75) < 0.01);
            mouseMove(control, x, y, -1, Qt.LeftButton);
            mouseRelease(control, x, y);
            fuzzyCompare(movedSpy.signalArguments[movedSpy.count - 1][0], control.fromSliderValue(s), 1e-6);
        }

        function test_doubleClickProposesTheDefaultValue() {
            control.value = 20;
            mouseDoubleClickSequence(control, control.width / 2, control.height / 2);
            fuzzyCompare(movedSpy.signalArguments[movedSpy.count - 1][0], 6, 1e-9);
        }

        function test_typedEntryIsClampedInValues_data() {
            return [{tag: "inside", text: "3", expected: 3}, {tag: "above", text: "80", expected: 50},
                    {tag: "below", text: "0.01", expected: 0.1}];
        }

        function test_typedEntryIsClampedInValues(data) {
            const field = Pages.typeInto(testCase, control, data.text);
            movedSpy.wait(1500);
            fuzzyCompare(movedSpy.signalArguments[0][0], data.expected, 1e-9);
            compare(field.text, data.expected.toFixed(2));
        }

        function test_textThatIsNoNumberShowsTheValueAgain() {
            const field = Pages.typeInto(testCase, control, "x");
            tryCompare(field, "text", "6.00", 1500);
            compare(movedSpy.count, 0);
        }
    }
}
