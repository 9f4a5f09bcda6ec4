import QtQuick
import QtTest
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 300

    // A page's use: the state follows a stored value, a click writes it.
    QtObject {
        id: store
        property bool flag: false
    }

    CheckBoxX {
        id: checkBox
        width: 300
        title: "Flag"
        initial: store.flag
        onChecked: checkValue => store.flag = checkValue
    }

    ButtonX {
        id: button
        y: 100
        text: "Fit Scene"
    }

    SignalSpy {
        id: checkedSpy
        target: checkBox
        signalName: "checked"
    }

    SignalSpy {
        id: clickedSpy
        target: button
        signalName: "clicked"
    }

    TestCase {
        name: "CheckBoxXButtonX"
        when: windowShown

        function init() {
            // Off every control, so that no tool tip stays open over the next test's target.
            mouseMove(top, top.width - 1, top.height - 1);
            store.flag = false;
            checkedSpy.clear();
            clickedSpy.clear();
            button.enabled = true;
        }

        function test_clickOnTheBoxWritesTheStore() {
            mouseClick(Pages.box(checkBox));
            compare(checkedSpy.count, 1);
            compare(checkedSpy.signalArguments[0][0], true);
            verify(store.flag);
            verify(checkBox.isChecked);
            mouseClick(Pages.box(checkBox));
            verify(!store.flag);
            verify(!checkBox.isChecked);
        }

        function test_followsTheStoreAndReportsIt() {
            // A key press changing the controller reaches the box and is reported back.
            store.flag = true;
            verify(checkBox.isChecked);
            compare(checkedSpy.count, 1);
            compare(checkedSpy.signalArguments[0][0], true);
            store.flag = false;
            verify(!checkBox.isChecked);
        }

        function test_clickOnTheLabelDoesNotToggle() {
            verify(!checkBox.hovered);
            // The label sits at the row's left end.
            mouseMove(checkBox, 5, checkBox.height / 2);
            verify(checkBox.hovered);
            mouseClick(checkBox, 5, checkBox.height / 2);
            compare(checkedSpy.count, 0);
        }

        function test_buttonClicksOnlyWhileEnabled() {
            mouseClick(button);
            compare(clickedSpy.count, 1);
            button.enabled = false;
            mouseClick(button);
            compare(clickedSpy.count, 1);
            compare(button.width, top.width);
            compare(button.height, 50);
        }
    }
}
