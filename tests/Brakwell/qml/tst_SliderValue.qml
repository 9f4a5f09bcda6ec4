import QtQuick
import QtTest
import QtQuick.Controls
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 300

    Component {
        id: controlledComponent
        SliderValue {
            width: 300
            from: -100
            to: 100
            precision: 1
            unit: "m"
            value: 20
            onMoved: fvalue => value = fvalue
        }
    }

    Component {
        id: looseComponent
        // Proposes, but nobody writes the proposal back.
        SliderValue {
            width: 300
            value: 0.5
        }
    }

    SignalSpy {
        id: movedSpy
        signalName: "moved"
    }

    TestCase {
        name: "SliderValue"
        id: testCase
        when: windowShown

        function make(component) {
            const control = createTemporaryObject(component, top);
            movedSpy.clear();
            movedSpy.target = control;
            return control;
        }

        function test_fieldFormatsTheValue() {
            const control = make(controlledComponent);
            const field = findChild(control, "valueField");
            compare(field.text, "20.0m");
            control.value = 45;
            control.precision = 0;
            control.unit = "%";
            compare(field.text, "45%");
        }

        function test_typedEntry_data() {
            return [
                {tag: "number with unit", text: "12.5m", expected: 12.5, shown: "12.5m"},
                {tag: "clamped above", text: "500", expected: 100, shown: "100.0m"},
                {tag: "clamped below", text: "-500", expected: -100, shown: "-100.0m"},
                {tag: "leading space and exponent", text: " 1.5e1", expected: 15, shown: "15.0m"},
                {tag: "fraction without integer part", text: ".5", expected: 0.5, shown: "0.5m"},
            ];
        }

        function test_typedEntry(data) {
            const control = make(controlledComponent);
            const field = Pages.typeInto(testCase, control, data.text);
            // Nothing before the typing has paused for 700 ms.
            wait(350);
            compare(movedSpy.count, 0);
            movedSpy.wait(1500);
            compare(movedSpy.count, 1);
            compare(movedSpy.signalArguments[0][0], data.expected);
            compare(field.text, data.shown);
        }

        function test_typingRestartsTheDelay() {
            const control = make(controlledComponent);
            Pages.typeInto(testCase, control, "3");
            wait(450);
            keyClick("3");
            wait(450);
            compare(movedSpy.count, 0);
            movedSpy.wait(1500);
            compare(movedSpy.count, 1);
            compare(movedSpy.signalArguments[0][0], 33);
        }

        function test_textThatIsNoNumberShowsTheValueAgain_data() {
            return [{tag: "letters", text: "abc"}, {tag: "empty", text: ""}, {tag: "sign only", text: "-m"}];
        }

        function test_textThatIsNoNumberShowsTheValueAgain(data) {
            const control = make(controlledComponent);
            const field = Pages.typeInto(testCase, control, data.text + " ");
            tryCompare(field, "text", "20.0m", 1500);
            compare(movedSpy.count, 0);
            compare(control.value, 20);
        }

        function test_uncontrolledSliderDoesNotMove() {
            const control = make(looseComponent);
            const slider = findChild(control, "handle");
            const handleX = slider.x;
            const field = findChild(control, "valueField");
            mousePress(control, 150, control.height / 2);
            mouseMove(control, 250, control.height / 2, -1, Qt.LeftButton);
            mouseRelease(control, 250, control.height / 2);
            verify(movedSpy.count > 0);
            compare(control.value, 0.5);
            compare(slider.x, handleX);
            compare(field.text, "0.50");
            // A typed entry is proposed, and the field shows the unchanged value again.
            Pages.typeInto(testCase, control, "0.8");
            tryCompare(field, "text", "0.50", 1500);
            compare(movedSpy.signalArguments[movedSpy.count - 1][0], 0.8);
        }

        function test_toolTipWhileHovered() {
            const control = make(controlledComponent);
            mouseMove(control, 3, control.height / 2);
            verify(control.hovered);
            // No text, no tip.
            wait(Application.styleHints.mousePressAndHoldInterval + 100);
            verify(!control.ToolTip.visible);
            control.ToolTip.text = "Tip";
            tryVerify(() => control.ToolTip.visible, 3000);
            compare(control.ToolTip.toolTip.text, "Tip");
            mouseMove(top, top.width - 1, top.height - 1);
            verify(!control.hovered);
            // Closing runs the style's exit transition.
            tryVerify(() => !control.ToolTip.visible, 1000);
        }

        function test_hiddenField() {
            const control = make(controlledComponent);
            control.enableTextField = false;
            verify(!findChild(control, "valueField").visible);
        }
    }
}
