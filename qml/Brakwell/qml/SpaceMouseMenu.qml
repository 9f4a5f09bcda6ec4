import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// The 3D mouse's navigation settings.
GroupBox {
    id: spaceMouse

    Layout.fillWidth: true
    Layout.alignment: Qt.AlignTop

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        CheckBoxX {
            title: "Tracking Camera"
            Layout.fillWidth: true
            initial: SpaceMouse.tracking
            onChecked: checkValue => SpaceMouse.tracking = checkValue
            ToolTip.text: "Tracking Camera is constrained to track scene, otherwise we have a Free Camera"
        }

        SliderValue {
            title: "Sensitivity:"
            Layout.fillWidth: true
            from: 1
            to: 10
            precision: 0
            unit: ""
            value: SpaceMouse.sensitivity
            defaultValue: SpaceMouse.defaultSensitivity
            onMoved: fvalue => SpaceMouse.sensitivity = fvalue
            ToolTip.text: "Adjust SpaceMouse movement sensitivity"
        }
    }
}
