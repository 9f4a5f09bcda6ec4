import QtQuick
import Brakwell

// The side menu's root page.
Item {
}
