import QtQuick

// The side menu's pages and controls fill this in; the module already lists the type.
Item {
}
