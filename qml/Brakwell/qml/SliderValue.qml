import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// A titled slider with an editable value field on a linear scale. Both the slider and a typed
// entry only propose values through `moved`; the page writes them into its controller.
RowLayout {
    id: root

    property alias title: label.text
    property alias from: slider.from
    property alias to: slider.to
    property alias value: slider.value
    property alias defaultValue: slider.defaultValue
    property alias fineAdjustmentFactor: slider.fineAdjustmentFactor
    property alias fillSliderBar: slider.fillSliderBar
    property alias background: slider.background
    property bool enableTextField: true
    property int precision: 2
    property string unit: ""
    readonly property bool hovered: slider.hovered || labelHover.containsMouse

    signal moved(real fvalue)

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
        onMoved: proposedValue => root.moved(proposedValue)
    }

    TextField {
        id: field
        objectName: "valueField"
        visible: root.enableTextField
        Layout.preferredWidth: 80
        Layout.alignment: Qt.AlignRight
        padding: 0
        font: Style.fontDefault
        onTextEdited: if (activeFocus) entryTimer.restart()
    }

    // Accepts a typed entry once the typing has paused.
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
