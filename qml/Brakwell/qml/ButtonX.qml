import QtQuick
import QtQuick.Controls
import Brakwell

// A push button with the menu's caption font. The mouse area on top takes every press, so the
// button reacts to a click and to nothing else.
Button {
    id: control

    width: parent ? parent.width : implicitWidth
    height: 50

    contentItem: Text {
        text: control.text
        font: Style.fontButton
        color: Style.buttonText
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    // The style draws a button's background through a shadow effect that Qt Quick's software
    // renderer cannot draw, and the background goes with it: there it is drawn without the shadow.
    Component.onCompleted: if (Style.softwareRendered) background.layer.enabled = false

    MouseArea {
        anchors.fill: parent
        hoverEnabled: true
        onClicked: control.clicked()
    }
}
