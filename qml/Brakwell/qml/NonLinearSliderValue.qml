import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// A titled slider with an exponential scale laid through `from`, `mid` and `to`, which sit at
// the track's start, middle and end. The inner slider works on positions from 0 to 1; the value
// field and `moved` speak in values.
RowLayout {
    id: root

    property alias title: label.text
    property real from: 0
    property real mid: 0
    property real to: 0
    property real value: 0
    property real defaultValue: 0
    property int precision: 2
    property string unit: ""
    readonly property bool hovered: slider.hovered || labelHover.containsMouse

    // value(s) = cA + cB·exp(cC·s) passes through from, mid and to at s = 0, 0.5 and 1.
    readonly property real cA: (from * to - mid * mid) / (from - 2 * mid + to)
    readonly property real cB: (mid - from) * (mid - from) / (from - 2 * mid + to)
    readonly property real cC: 2 * Math.log((to - mid) / (mid - from))

    signal moved(real fvalue)

    function fromSliderValue(s) {
        return cA + cB * Math.exp(cC * s);
    }

    // A value at or below cA has no position on the scale; it is shown at the track's start.
    function toSliderValue(v) {
        const s = Math.log((v - cA) / cB) / cC;
        return isFinite(s) ? s : 0;
    }

    function showValue() {
        field.text = root.value.toFixed(root.precision) + root.unit;
    }

    onValueChanged: showValue()
    onPrecisionChanged: showValue()
    onUnitChanged: showValue()
    Component.onCompleted: showValue()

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

    CustomSlider {
        id: slider
        Layout.fillWidth: true
        from: 0
        to: 1
        value: root.toSliderValue(root.value)
        defaultValue: root.toSliderValue(root.defaultValue)
        onMoved: proposedValue => root.moved(root.fromSliderValue(proposedValue))
    }

    TextField {
        id: field
        objectName: "valueField"
        Layout.preferredWidth: 80
        Layout.alignment: Qt.AlignRight
        font: Style.fontDefault
        onTextEdited: if (activeFocus) entryTimer.restart()
    }

    // Accepts a typed entry once the typing has paused; the clamp is in values, not positions.
    Timer {
        id: entryTimer
        interval: 700
        onTriggered: {
            const typed = /^\s*[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?/.exec(field.text);
            if (typed)
                root.moved(Math.min(Math.max(parseFloat(typed[0]), root.from), root.to));
            // Whatever became of the entry, the field shows the value that stands now.
            root.showValue();
        }
    }
}
