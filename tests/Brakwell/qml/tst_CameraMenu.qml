import QtQuick
import QtTest
import QtQuick.Controls
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 900

    CameraMenu {
        id: page
        width: 380
    }

    SignalSpy {
        id: viewAllSpy
        target: Camera
        signalName: "viewAll"
    }

    TestCase {
        name: "CameraMenu"
        id: testCase
        when: windowShown

        function init() {
            // Off every control, and no tool tip left over the next target: after a click the
            // test's synthetic moves do not always end the hover, so the tip is closed here.
            mouseMove(top, top.width - 1, top.height - 1);
            ToolTip.toolTip.close();
            tryVerify(() => !ToolTip.toolTip.visible);
            page.isModel = true;
            Camera.eyeDistance = Camera.eyeDistanceDefaultValue;
            Camera.autoFocus = true;
            Camera.separationBasedOnFocusDistance = false;
            Camera.separationBasedOnFocusDistanceDivider = 30;
            Camera.fovByPhysicalDim = false;
            Camera.screenHeight = Camera.screenHeightDefaultValue;
            Camera.viewerDistance = Camera.viewerDistanceDefaultValue;
            Camera.fov = Camera.fovDefaultValue;
            Camera.popOut = 0;
            Camera.displayMode = Camera.DisplayMode.Stereo;
            viewAllSpy.clear();
            waitForRendering(page);
        }

        function control(title) {
            const found = Pages.find(page, title);
            verify(found, title);
            return found;
        }

        function typeInto(title, text) {
            return Pages.typeInto(testCase, control(title), text);
        }

        function test_separationWorksInHundredths_data() {
            return [{tag: "3", text: "3", eyeDistance: 0.03}, {tag: "80 clamped to 50", text: "80", eyeDistance: 0.5},
                    {tag: "0.05 clamped to 0.1", text: "0.05", eyeDistance: 0.001}];
        }

        function test_separationWorksInHundredths(data) {
            const field = typeInto("Camera Separation", data.text);
            tryVerify(() => Math.abs(Camera.eyeDistance - data.eyeDistance) < 1e-6, 1500);
            tryCompare(field, "text", (data.eyeDistance * 100).toFixed(2), 1500);
        }

        function test_separationDoubleClickWritesTheDefault() {
            Camera.eyeDistance = 0.2;
            const slider = control("Camera Separation");
            compare(findChild(slider, "valueField").text, "20.00");
            mouseDoubleClickSequence(slider, slider.width / 2, slider.height / 2);
            fuzzyCompare(Camera.eyeDistance, 0.06, 1e-6);
            compare(findChild(slider, "valueField").text, "6.00");
        }

        function test_dividerRoundsHalvesUp_data() {
            return [{tag: "29.5", text: "29.5", divider: 30}, {tag: "29.49", text: "29.49", divider: 29},
                    {tag: "12.51", text: "12.51", divider: 13}];
        }

        function test_dividerRoundsHalvesUp(data) {
            Camera.separationBasedOnFocusDistance = true;
            Camera.separationBasedOnFocusDistanceDivider = 20;
            typeInto("Divider:", data.text);
            tryCompare(Camera, "separationBasedOnFocusDistanceDivider", data.divider, 1500);
        }

        function test_popOutTypedEntriesClamp_data() {
            return [{tag: "500", text: "500", popOut: 100}, {tag: "-500", text: "-500", popOut: -100}];
        }

        function test_popOutTypedEntriesClamp(data) {
            typeInto("Pop Out:", data.text);
            tryCompare(Camera, "popOut", data.popOut, 1500);
        }

        function test_autoConvergenceRules() {
            const convergence = control("Convergence Distance:");
            const showArea = control("Show Auto Convergence Area");
            verify(!convergence.enabled);
            verify(showArea.visible && showArea.enabled);
            // As the F2 key does: the page follows the controller.
            Camera.autoFocus = false;
            verify(convergence.enabled);
            verify(!showArea.visible);
            // And the page's own box writes it.
            mouseClick(Pages.box(control("Auto Convergence")));
            verify(Camera.autoFocus);
            verify(!convergence.enabled);
            verify(showArea.visible);
        }

        function test_separationFromConvergenceRules() {
            const separation = control("Camera Separation");
            const divider = control("Divider:");
            verify(separation.enabled);
            verify(!divider.visible);
            mouseClick(Pages.box(control("Camera Sep. depends on Conv. Dist.")));
            verify(Camera.separationBasedOnFocusDistance);
            verify(!separation.enabled);
            verify(divider.visible);
            compare(findChild(divider, "valueField").text, "30");
        }

        function test_physicalDimensionRules() {
            const height = control("Screen Height");
            const distance = control("Viewer Distance");
            const fov = control("FOV");
            verify(!height.visible && !distance.visible);
            verify(fov.enabled);
            mouseClick(Pages.box(control("By Physical Dimension")));
            verify(Camera.fovByPhysicalDim);
            verify(height.visible && height.enabled);
            verify(distance.visible && distance.enabled);
            verify(!fov.enabled && fov.visible);
            compare(findChild(height, "valueField").text, "0.40m");
            compare(findChild(distance, "valueField").text, "1.00m");
            compare(findChild(fov, "valueField").text, "43.6°");
            typeInto("Screen Height", "0.8");
            tryCompare(findChild(fov, "valueField"), "text", "77.3°", 1500);
        }

        function test_withoutModelOnlyDisplayModeAndEyeSwitchAct() {
            Camera.separationBasedOnFocusDistance = true;
            Camera.fovByPhysicalDim = true;
            page.isModel = false;
            for (const title of ["Fit Scene", "Camera Separation", "Convergence Distance:", "Pop Out:",
                                 "Camera Sep. depends on Conv. Dist.", "Divider:", "Auto Convergence",
                                 "Screen Dimensions / Field of View", "By Physical Dimension", "FOV"])
                verify(!control(title).enabled, title);
            for (const title of ["Show Auto Convergence Area", "Screen Height", "Viewer Distance"])
                verify(!control(title).visible, title);
            verify(control("Switch Eyes Global").enabled);
            verify(findChild(page, "displayModeChoice").enabled);
            mouseClick(control("Fit Scene"));
            compare(viewAllSpy.count, 0);
            page.isModel = true;
            mouseClick(control("Fit Scene"));
            compare(viewAllSpy.count, 1);
        }

        function test_displayModeChoice() {
            const choice = findChild(page, "displayModeChoice");
            compare(choice.currentText, "Stereo");
            choice.forceActiveFocus();
            keyClick(Qt.Key_Down);
            compare(Camera.displayMode, Camera.DisplayMode.Mono);
            // The choice keeps following the controller after the user chose.
            Camera.displayMode = Camera.DisplayMode.Right;
            compare(choice.currentText, "Right Eye");
        }

        function test_switchEyesGlobal() {
            Camera.flipped = false;
            mouseClick(Pages.box(control("Switch Eyes Global")));
            verify(Camera.flipped);
            Camera.flipped = false;
            verify(!control("Switch Eyes Global").isChecked);
        }
    }
}
