import QtQuick 2.15
import QtQuick.Controls 2.15
import Brakwell

// A base for pages pushed onto the menu's stack view, with the stack that holds them.
Rectangle {
    required property string title
    readonly property StackView stack: StackView.view

    color: Style.background
}
