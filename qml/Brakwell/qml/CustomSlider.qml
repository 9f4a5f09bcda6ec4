import QtQuick
import QtQuick.Controls.Material
import Brakwell

// A horizontal slider that never sets its own value: a drag or a double-click only proposes one
// through `moved`, and the page decides whether `value` follows. With Shift held the drag moves
// the value by the pointer's offset from the press point, scaled by `fineAdjustmentFactor`.
Item {
    id: control

    property real from: 0
    property real to: 1
    property real value: 0
    property real padding: 5
    property real defaultValue: 0
    property real fineAdjustmentFactor: 0.1
    property bool fillSliderBar: true
    property alias background: sliderBar
    readonly property alias hovered: pointerArea.containsMouse

    signal moved(real proposedValue)

    implicitHeight: handle.height + padding

    Item {
        id: track

        readonly property color accentColor: Material.color(Material.Blue, Material.Shade200)
        readonly property color disabledColor: Material.color(Material.Grey, Material.Shade700)
        readonly property color activeColor: control.enabled ? accentColor : disabledColor
        readonly property color backgroundColor: control.enabled
            ? Qt.rgba(accentColor.r, accentColor.g, accentColor.b, accentColor.a * 0.33)
            : disabledColor
        // Deliberately unclamped: a value outside the range shows as such.
        readonly property real handlePosition: (control.value - control.from) / (control.to - control.from) * width

        x: control.padding
        width: control.width - 2 * control.padding
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: halo.height
        height: implicitHeight

        Rectangle {
            id: sliderBar
            objectName: "sliderBar"
            width: parent.width
            height: 4
            radius: 15
            color: track.backgroundColor
            anchors.verticalCenter: parent.verticalCenter

            Rectangle {
                objectName: "activePart"
                width: track.handlePosition
                height: parent.height
                radius: 15
                color: track.activeColor
                visible: control.enabled && control.fillSliderBar
            }
        }

        Rectangle {
            id: halo
            width: 30
            height: 30
            radius: 15
            color: track.backgroundColor
            x: track.handlePosition - width / 2
            anchors.verticalCenter: parent.verticalCenter
            visible: control.hovered
        }

        Rectangle {
            id: handle
            objectName: "handle"
            width: 13
            height: 13
            radius: width / 2
            color: track.activeColor
            x: track.handlePosition - width / 2
            anchors.verticalCenter: parent.verticalCenter
        }

        MouseArea {
            id: pointerArea

            // The normalised value at the moment fine mode began, undefined outside fine mode.
            property var normalizedValueOnShiftPressed: undefined
            readonly property bool fineMoveModeActive: Scene.shiftPressed && pressed

            function propose(normalized) {
                control.moved(control.from + Math.min(Math.max(normalized, 0), 1) * (control.to - control.from))
            }

            anchors.fill: parent
            hoverEnabled: true
            preventStealing: true

            onFineMoveModeActiveChanged: normalizedValueOnShiftPressed = fineMoveModeActive
                ? (control.value - control.from) / (control.to - control.from)
                : undefined

            onPositionChanged: mouse => {
                if (!pressed)
                    return;
                if (Scene.shiftPressed && normalizedValueOnShiftPressed !== undefined) {
                    // Offsets count from the global press point the shell records, so the fine
                    // move is independent of where the pointer sits on the track.
                    const offset = mapToGlobal(mouse.x, mouse.y).x - Scene.mousePressedX;
                    propose(normalizedValueOnShiftPressed + offset / control.width * control.fineAdjustmentFactor);
                } else {
                    // The whole control's width, padding included, is the divisor: `to` is
                    // reached slightly past the track's right end.
                    propose(mouse.x / control.width);
                }
            }

            onDoubleClicked: control.moved(control.defaultValue)
        }
    }
}
