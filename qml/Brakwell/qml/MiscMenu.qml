import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// The analysis aids: focus plane, camera frustum and render statistics.
GroupBox {
    id: misc_menu

    property bool isModel: true

    function join(textStrs) {
        return textStrs.map(line => line + "\n").join("");
    }

    GridLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        columnSpacing: 10

        CheckBoxX {
            title: "Zero Plane"
            Layout.row: 0
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            enabled: misc_menu.isModel
            initial: Camera.showFocusPlane
            onChecked: checkValue => Camera.showFocusPlane = checkValue
            ToolTip.text: "Shows the focus plane"
        }

        CheckBoxX {
            title: "Show Frustum"
            Layout.row: 1
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            enabled: misc_menu.isModel
            initial: Misc.frustumViewEnabled
            onChecked: checkValue => Misc.frustumViewEnabled = checkValue
            ToolTip.text: "Display the Camera Frustum Overlay. \nF"
        }

        CheckBoxX {
            title: "GPU Render Stats"
            Layout.row: 2
            Layout.column: 0
            Layout.columnSpan: 3
            Layout.fillWidth: true
            initial: Misc.showRenderStats
            onChecked: checkValue => Misc.showRenderStats = checkValue
            ToolTip.text: "Display the Render Stats Overlay."
        }
    }
}
