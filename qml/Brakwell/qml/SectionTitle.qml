import QtQuick
import QtQuick.Controls

// The collapse toggle of a menu section. A click sets `isVisible` itself, which ends a binding
// the page may have placed on it: from then on the toggle keeps its own state.
Button {
    property bool isVisible: true

    text: isVisible ? "\u25BC" : "\u25B6"
    width: 50
    onClicked: isVisible = !isVisible
}
