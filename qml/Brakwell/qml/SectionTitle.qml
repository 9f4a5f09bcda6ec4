import QtQuick
import QtQuick.Controls
import Brakwell

// The collapse toggle of a menu section. A click sets `isVisible` itself, which ends a binding
// the page may have placed on it: from then on the toggle keeps its own state.
Button {
    property bool isVisible: true

    text: isVisible ? "\u25BC" : "\u25B6"
    width: 50
    onClicked: isVisible = !isVisible
    // The style draws a button's background through a shadow effect that Qt Quick's software
    // renderer cannot draw, and the background goes with it: there it is drawn without the shadow.
    Component.onCompleted: if (Style.softwareRendered) background.layer.enabled = false
}
