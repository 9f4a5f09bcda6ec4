import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// A titled check box. The page binds `initial` to a controller value and writes the state that
// `checked` reports back into it.
RowLayout {
    id: root

    property alias title: label.text
    property bool initial: false
    readonly property alias isChecked: box.checked
    readonly property bool hovered: box.hovered || labelHover.containsMouse

    signal checked(bool checkValue)

    spacing: 5

    ToolTip.visible: hovered && ToolTip.text !== ""
    ToolTip.timeout: -1
    ToolTip.delay: Application.styleHints.mousePressAndHoldInterval

    Label {
        id: label
        text: "Slider"
        font: Style.fontDefault
        Layout.alignment: Qt.AlignLeft

        MouseArea {
            id: labelHover
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
    }

    Item {
        Layout.fillWidth: true
    }

    CheckBox {
        id: box
        checked: root.initial
        Layout.alignment: Qt.AlignRight
        onCheckedChanged: root.checked(checked)
    }
}
