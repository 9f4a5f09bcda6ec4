import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// Exposure, contrast and light of the shown asset, and wireframe drawing.
GroupBox {
    id: image_settings_menu

    property bool isModel: true

    // The misc controller's defaults, proposed on a double-click.
    readonly property real evGainDefault: 0
    readonly property real contrastDefault: 0.5
    readonly property real lightIntensityDefault: 0.5

    function join(textStrs) {
        return textStrs.map(line => line + "\n").join("");
    }

    GridLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        columns: 3

        SliderValue {
            title: "Gain:"
            Layout.row: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            enabled: image_settings_menu.isModel
            from: -2
            to: 2
            precision: 1
            unit: "ev"
            value: Misc.evGain
            defaultValue: image_settings_menu.evGainDefault
            onMoved: fvalue => Misc.evGain = fvalue
            ToolTip.text: image_settings_menu.join(["Adjust brightness of the scene.",
                                                    "Use negative values to darken the scene.",
                                                    "Use positive values to brighten the scene."])
        }

        SliderValue {
            title: "Contrast:"
            Layout.row: 1
            Layout.columnSpan: 3
            Layout.fillWidth: true
            enabled: image_settings_menu.isModel
            from: 0.0
            to: 1.0
            precision: 2
            unit: ""
            value: Misc.contrast
            defaultValue: image_settings_menu.contrastDefault
            onMoved: fvalue => Misc.contrast = fvalue
            ToolTip.text: image_settings_menu.join(["Adjust contrast of the scene."])
        }

        SliderValue {
            title: "Light Intensity:"
            Layout.row: 2
            Layout.columnSpan: 3
            Layout.fillWidth: true
            enabled: image_settings_menu.isModel
            from: 0.0
            to: 1.0
            precision: 2
            unit: ""
            value: Misc.lightIntensity
            defaultValue: image_settings_menu.lightIntensityDefault
            onMoved: fvalue => Misc.lightIntensity = fvalue
            ToolTip.text: image_settings_menu.join(["Adjust brightness of the scene lights."])
        }

        CheckBoxX {
            title: "Wireframe"
            Layout.row: 3
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            enabled: image_settings_menu.isModel
            initial: Misc.wireframeEnabled
            onChecked: checkValue => Misc.wireframeEnabled = checkValue
            ToolTip.text: "Enable WireFrame Rendering. \nW"
        }
    }
}
