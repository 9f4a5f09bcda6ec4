import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// The maker's and the customer's logos at the foot of the menu; each opens its web site.
Rectangle {
    id: logos

    readonly property url makerSite: "https://norvane.example/"
    readonly property url customerSite: "https://brakwell.example/"

    component LogoCell: Item {
        id: cell

        property alias source: image.source
        property alias sourceSize: image.sourceSize
        property url site

        Layout.fillWidth: true
        Layout.minimumWidth: 100
        Layout.preferredWidth: 100
        Layout.maximumWidth: 300
        Layout.minimumHeight: 50

        Image {
            id: image
            anchors.fill: parent
            anchors.leftMargin: 5
            anchors.rightMargin: 5
            fillMode: Image.PreserveAspectFit

            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: Qt.openUrlExternally(cell.site)
            }
        }
    }

    color: Style.background

    RowLayout {
        anchors.fill: parent

        LogoCell {
            objectName: "makerLogo"
            source: "norvane.png"
            site: logos.makerSite
        }

        LogoCell {
            objectName: "customerLogo"
            source: "brakwell_white.svg"
            sourceSize: Qt.size(360, 70)
            site: logos.customerSite
        }
    }
}
