import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// Playback of the current video, and the stereo layout of pictures and videos.
GroupBox {
    id: video

    // A video that has no duration yet has no progress to show.
    readonly property real progress: Video.isDecoding && Video.duration > 0 ? Video.currentTimestamp / Video.duration : 0
    // The bar's end in whole pixels: the menu is drawn anew only when the bar visibly moves, not
    // for every picture of a playing video.
    readonly property int progressPixels: Math.round(progress * progressTrack.width)
    property bool isModel: false

    component PlayerButton: Rectangle {
        id: button

        property real diameter
        property alias symbol: symbolLabel.text
        // Shows the pause symbol in place of `symbol`. U+23F8 is in none of the fonts the program
        // brings (it would show as an empty box), so it is drawn: two bars of the play symbol's
        // height and colour.
        property bool pauseSymbol: false

        signal clicked

        implicitWidth: diameter
        implicitHeight: diameter
        radius: diameter / 2
        color: "lightgray"
        border.width: 1
        border.color: "grey"
        scale: area.pressed ? 0.9 : 1.0

        Label {
            id: symbolLabel
            anchors.centerIn: parent
            font: Style.fontDefault
            visible: !button.pauseSymbol
        }

        TextMetrics {
            id: playMetrics
            font: symbolLabel.font
            text: "\u25B6"
        }

        Row {
            readonly property int barHeight: Math.round(playMetrics.tightBoundingRect.height)

            objectName: "pauseBars"
            anchors.centerIn: parent
            visible: button.pauseSymbol
            spacing: Math.max(2, Math.round(barHeight / 4))

            Repeater {
                model: 2

                Rectangle {
                    width: Math.max(2, Math.round(parent.barHeight / 3))
                    height: parent.barHeight
                    color: symbolLabel.color
                }
            }
        }

        MouseArea {
            id: area
            anchors.fill: parent
            onClicked: button.clicked()
        }
    }

    Layout.fillWidth: true
    Layout.alignment: Qt.AlignTop

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        ColumnLayout {
            objectName: "player"
            Layout.fillWidth: true
            enabled: Scene.isVideo && Video.isDecoding

            RowLayout {
                Layout.alignment: Qt.AlignHCenter

                PlayerButton {
                    id: seekBackButton
                    objectName: "seekBackButton"
                    diameter: 40
                    symbol: "\u00AB"
                    onClicked: Video.seekBackward()
                }

                PlayerButton {
                    id: pauseButton
                    objectName: "pauseButton"
                    diameter: 50
                    symbol: "\u25B6"
                    pauseSymbol: !Video.paused
                    onClicked: Video.paused = !Video.paused
                }

                PlayerButton {
                    id: seekForwardButton
                    objectName: "seekForwardButton"
                    diameter: 30
                    symbol: "\u00BB"
                    onClicked: Video.seekForward()
                }
            }

            Rectangle {
                id: progressTrack
                objectName: "progressTrack"
                Layout.fillWidth: true
                implicitHeight: 5
                color: "lightgray"
                border.width: 1
                border.color: "grey"
                radius: 5

                Rectangle {
                    id: progressBar
                    objectName: "progressBar"
                    x: 0
                    y: 0
                    height: parent.height
                    width: video.progressPixels
                    color: Style.accent
                    radius: 5
                }

                Rectangle {
                    width: 10
                    height: 10
                    radius: 5
                    anchors.verticalCenter: parent.verticalCenter
                    x: video.progressPixels - 5
                }

                MouseArea {
                    anchors.fill: parent
                    anchors.topMargin: -5
                    anchors.bottomMargin: -5
                    onClicked: mouse => {
                        if (Video.duration > 0)
                            Video.seekAt(mouse.x / progressTrack.width * Video.duration);
                    }
                }
            }

            Label {
                id: durationLabel
                objectName: "durationLabel"
                Layout.alignment: Qt.AlignRight
                font: Style.fontDefault
                text: Video.currentTimestamp.toFixed(1) + " / " + Video.duration.toFixed(1)
            }
        }

        GroupBox {
            title: "Video/Image Stereo:"
            Layout.fillWidth: true
            enabled: !video.isModel

            GridLayout {
                anchors.left: parent.left
                anchors.right: parent.right
                columnSpacing: 10

                CheckBoxX {
                    title: "Side by Side"
                    Layout.row: 0
                    Layout.column: 0
                    Layout.columnSpan: 3
                    initial: Misc.sideBySide
                    onChecked: checkValue => Misc.sideBySide = checkValue
                    ToolTip.text: "Split Sidy by Side content"
                }

                CheckBoxX {
                    title: "Top / Bottom"
                    Layout.row: 1
                    Layout.column: 0
                    Layout.columnSpan: 3
                    initial: Misc.topBottom
                    onChecked: checkValue => Misc.topBottom = checkValue
                    ToolTip.text: "Split Top / Bottom content"
                }

                CheckBoxX {
                    title: "Stretch"
                    Layout.row: 2
                    Layout.column: 0
                    Layout.columnSpan: 3
                    initial: Misc.stretch
                    onChecked: checkValue => Misc.stretch = checkValue
                    ToolTip.text: "Stretch content"
                }

                CheckBoxX {
                    title: "Switch Eyes for Asset"
                    Layout.row: 3
                    Layout.column: 0
                    Layout.columnSpan: 3
                    initial: Misc.flipEyesForAsset
                    onChecked: checkValue => Misc.flipEyesForAsset = checkValue
                    ToolTip.text: "Flip eyes for Asset"
                }
            }
        }
    }
}
