import QtQuick
import QtTest
import QtQuick.Controls
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 900

    Column {
        width: 380

        ImageLightMenu {
            id: imageLight
            width: parent.width
        }

        MiscMenu {
            id: misc
            width: parent.width
            isModel: Scene.isModel
        }

        SpaceMouseMenu {
            id: spaceMouse
            width: parent.width
        }
    }

    TestCase {
        name: "SettingsPages"
        id: testCase
        when: windowShown

        function init() {
            // Off every control, and no tool tip left over the next target: after a click the
            // test's synthetic moves do not always end the hover, so the tip is closed here.
            mouseMove(top, top.width - 1, top.height - 1);
            ToolTip.toolTip.close();
            tryVerify(() => !ToolTip.toolTip.visible);
            Shell.setAsset(Scene, true, false);
            Misc.evGain = 0;
            Misc.contrast = 0.5;
            Misc.lightIntensity = 0.5;
            waitForRendering(top);
        }

        function test_imageLightSliders_data() {
            return [
                {tag: "gain", title: "Gain:", property: "evGain", typed: "-1.5ev", value: -1.5, reset: 0, shown: "0.0ev"},
                {tag: "contrast", title: "Contrast:", property: "contrast", typed: "0.8", value: 0.8, reset: 0.5, shown: "0.50"},
                {tag: "light", title: "Light Intensity:", property: "lightIntensity", typed: "3", value: 1, reset: 0.5, shown: "0.50"},
            ];
        }

        function test_imageLightSliders(data) {
            const control = Pages.find(imageLight, data.title);
            compare(findChild(control, "valueField").text, data.shown);
            Pages.typeInto(testCase, control, data.typed);
            tryVerify(() => Math.abs(Misc[data.property] - data.value) < 1e-6, 1500);
            mouseDoubleClickSequence(control, control.width / 2, control.height / 2);
            compare(Misc[data.property], data.reset);
        }

        function test_pagesForPicturesAndModels_data() {
            return [{tag: "model", isModel: true}, {tag: "image", isModel: false}];
        }

        function test_pagesForPicturesAndModels(data) {
            Shell.setAsset(Scene, data.isModel, false);
            // The image and light controls act whatever is loaded.
            for (const title of ["Gain:", "Contrast:", "Light Intensity:", "Wireframe"])
                verify(Pages.find(imageLight, title).enabled, title);
            compare(Pages.find(misc, "Zero Plane").enabled, data.isModel);
            compare(Pages.find(misc, "Show Frustum").enabled, data.isModel);
            verify(Pages.find(misc, "GPU Render Stats").enabled);
        }

        function test_checkBoxesWriteTheirControllers_data() {
            return [
                {tag: "wireframe", page: "imageLight", title: "Wireframe", controller: "Misc", property: "wireframeEnabled"},
                {tag: "zero plane", page: "misc", title: "Zero Plane", controller: "Camera", property: "showFocusPlane"},
                {tag: "frustum", page: "misc", title: "Show Frustum", controller: "Misc", property: "frustumViewEnabled"},
                {tag: "stats", page: "misc", title: "GPU Render Stats", controller: "Misc", property: "showRenderStats"},
                {tag: "tracking", page: "spaceMouse", title: "Tracking Camera", controller: "SpaceMouse", property: "tracking"},
            ];
        }

        function test_checkBoxesWriteTheirControllers(data) {
            const page = {imageLight: imageLight, misc: misc, spaceMouse: spaceMouse}[data.page];
            const controller = {Misc: Misc, Camera: Camera, SpaceMouse: SpaceMouse}[data.controller];
            const control = Pages.find(page, data.title);
            controller[data.property] = false;
            mouseClick(Pages.box(control));
            verify(controller[data.property]);
            // A key press (W, F) changes the controller; the box follows.
            controller[data.property] = false;
            verify(!control.isChecked);
        }

        function test_spaceMouseSensitivity() {
            const control = Pages.find(spaceMouse, "Sensitivity:");
            compare(findChild(control, "valueField").text, "5");
            Pages.typeInto(testCase, control, "12");
            tryCompare(SpaceMouse, "sensitivity", 10, 1500);
            mouseDoubleClickSequence(control, control.width / 2, control.height / 2);
            compare(SpaceMouse.sensitivity, SpaceMouse.defaultSensitivity);
        }
    }
}
