import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// The cursors' section: which cursors show, and type, hue and size of the 3D cursor.
GroupBox {
    Layout.fillWidth: true
    Layout.alignment: Qt.AlignTop

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        RowLayout {
            Label {
                text: "Display Mode"
                font: Style.fontDefault
                Layout.alignment: Qt.AlignLeft
            }

            ComboBox {
                objectName: "cursorDisplayModeChoice"
                Layout.fillWidth: true
                textRole: "text"
                valueRole: "value"
                model: [
                    {text: "Both Cursors", value: Cursor.CursorDisplayMode.Both},
                    {text: "3D Cursor only", value: Cursor.CursorDisplayMode.ThreeDimensionalOnly},
                    {text: "System mouse cursor only", value: Cursor.CursorDisplayMode.SystemCursorOnly}
                ]
                currentIndex: Cursor.displayMode
                onCurrentIndexChanged: {
                    if (currentIndex !== -1 && currentIndex !== Cursor.displayMode)
                        Cursor.displayMode = currentIndex;
                }
            }
        }

        ColumnLayout {
            objectName: "cursorProperties"
            Layout.fillWidth: true
            visible: Cursor.displayMode !== Cursor.CursorDisplayMode.SystemCursorOnly

            RowLayout {
                Label {
                    text: "3D Cursor Properties"
                    font: Style.fontDefault
                    Layout.alignment: Qt.AlignLeft
                }
            }

            GroupBox {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right

                    RowLayout {
                        Label {
                            text: "Type"
                            font: Style.fontDefault
                            Layout.alignment: Qt.AlignLeft
                        }

                        ComboBox {
                            objectName: "cursorTypeChoice"
                            Layout.fillWidth: true
                            textRole: "text"
                            valueRole: "value"
                            model: [
                                {text: "Default", value: Cursor.CursorType.Ball},
                                {text: "Cross", value: Cursor.CursorType.Cross},
                                {text: "Cross Hair", value: Cursor.CursorType.CrossHair},
                                {text: "Dot", value: Cursor.CursorType.Dot},
                                {text: "Sphere", value: Cursor.CursorType.Sphere}
                            ]
                            currentIndex: Cursor.cursor
                            onCurrentIndexChanged: {
                                if (currentIndex !== -1 && currentIndex !== Cursor.cursor)
                                    Cursor.cursor = currentIndex;
                            }
                        }
                    }

                    SliderValue {
                        title: "Hue"
                        Layout.fillWidth: true
                        from: 1
                        to: 360
                        precision: 1
                        unit: "°"
                        enableTextField: false
                        fillSliderBar: false
                        // The gradient outranks the track's colour, so it stays while disabled.
                        background.gradient: Gradient {
                            orientation: Gradient.Horizontal
                            GradientStop { position: 0.0; color: "#FF3A37" }
                            GradientStop { position: 0.25; color: "#9BFF37" }
                            GradientStop { position: 0.5; color: "#37FCFF" }
                            GradientStop { position: 0.75; color: "#9B37FF" }
                            GradientStop { position: 1.0; color: "#FF3A37" }
                        }
                        value: Cursor.hue
                        defaultValue: 167
                        onMoved: fvalue => Cursor.hue = fvalue
                        ToolTip.text: "Set cursor Hue."
                    }

                    SliderValue {
                        title: "Size"
                        Layout.fillWidth: true
                        from: 0.1
                        to: 5.0
                        precision: 2
                        unit: ""
                        fineAdjustmentFactor: 0.001
                        value: Cursor.scaleFactor
                        defaultValue: 1
                        onMoved: fvalue => Cursor.scaleFactor = fvalue
                    }
                }
            }
        }
    }
}
