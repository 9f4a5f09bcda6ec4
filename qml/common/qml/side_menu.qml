import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtQuick.Controls.Material
import Brakwell

// The side menu's root page: the page stack above the logos. Its dark theme and blue accent
// reach every control of the menu.
ColumnLayout {
    id: root

    width: 360
    height: 1080
    Material.theme: Material.Dark
    Material.accent: Material.Blue

    StackView {
        id: pageStack

        Layout.fillWidth: true
        Layout.fillHeight: true
        initialItem: MainMenu {
            id: mainMenu
        }
    }

    Logos {
        Layout.fillWidth: true
        Layout.preferredHeight: 100
    }
}
