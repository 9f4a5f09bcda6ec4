import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// The menu's only page: the root-folder button, the media browser and the collapsible settings
// sections. Which sections are open is kept by the menu-pane controller across runs.
ColumnLayout {
    id: mainMenuRoot

    // A section's header: the collapse toggle, which starts from the stored flag and writes each
    // change back, and the section's name.
    component SectionHeader: Pane {
        property alias text: label.text
        property alias isVisible: title.isVisible
        property alias titleName: title.objectName

        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        topPadding: 0
        bottomPadding: 0
        background: Rectangle {
            color: Style.background
        }

        RowLayout {
            SectionTitle {
                id: title
                Layout.maximumWidth: 40
                Layout.alignment: Qt.AlignRight
            }

            Label {
                id: label
                font: Style.fontButton
                leftPadding: 10
            }
        }
    }

    ButtonX {
        text: "Browse..."
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        onClicked: Scene.OpenLoadModelDialog()
    }

    DirectoriesListView {
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop
        // On a short page the boxes shrink instead of reaching below it, where their last rows
        // could be neither seen nor clicked.
        availableHeight: mainMenuRoot.height - y
        rootFolder: Scene.rootFolder
        currentFile: Scene.currentFile
        onFileSelected: fileUrl => Scene.OpenFile(fileUrl)
    }

    ScrollView {
        id: cameraScrollView
        objectName: "cameraScrollView"

        readonly property font myFont: Qt.font({family: "Open Sans", pointSize: 12})

        Layout.fillWidth: true
        Layout.fillHeight: true
        ScrollBar.horizontal.policy: ScrollBar.AlwaysOff
        ScrollBar.horizontal.interactive: false
        ScrollBar.vertical.policy: ScrollBar.AlwaysOn
        ScrollBar.vertical.interactive: true
        // One tool tip serves every control of the menu.
        Component.onCompleted: ToolTip.toolTip.font = myFont

        ColumnLayout {
            // The page is as wide as the root page that holds it.
            width: mainMenuRoot.width - 10

            SectionHeader {
                id: video_section_title
                titleName: "video_section_title"
                text: "Video Control"
                isVisible: MenuPane.videoVisible
                onIsVisibleChanged: MenuPane.videoVisible = isVisible
            }

            VideoMenu {
                visible: video_section_title.isVisible
                isModel: Scene.isModel
            }

            SectionHeader {
                id: image_light_section_title
                titleName: "image_light_section_title"
                text: "Image & Light Settings"
                isVisible: MenuPane.imageLightVisible
                onIsVisibleChanged: MenuPane.imageLightVisible = isVisible
            }

            ImageLightMenu {
                visible: image_light_section_title.isVisible
                Layout.fillWidth: true
            }

            SectionHeader {
                id: camera_section_title
                titleName: "camera_section_title"
                text: "Camera"
                isVisible: MenuPane.cameraVisible
                onIsVisibleChanged: MenuPane.cameraVisible = isVisible
            }

            CameraMenu {
                visible: camera_section_title.isVisible
                Layout.fillWidth: true
                isModel: Scene.isModel
            }

            SectionHeader {
                id: cursor_section_title
                titleName: "cursor_section_title"
                text: "Cursor"
                isVisible: MenuPane.cursorVisible
                onIsVisibleChanged: MenuPane.cursorVisible = isVisible
            }

            CursorMenu {
                visible: cursor_section_title.isVisible
                enabled: Scene.isModel
            }

            SectionHeader {
                id: navigation_section_title
                titleName: "navigation_section_title"
                text: "System Mouse"
                isVisible: MenuPane.navigationVisible
                onIsVisibleChanged: MenuPane.navigationVisible = isVisible
            }

            GroupBox {
                id: navigation

                visible: navigation_section_title.isVisible
                enabled: Scene.isModel
                Layout.fillWidth: true
                label: CameraMenu.GroupBoxTitleLabel {}

                ColumnLayout {
                    anchors.left: parent.left
                    anchors.right: parent.right

                    SliderValue {
                        id: mousesensitivity
                        title: "Sensitivity"
                        from: 1
                        to: 10
                        precision: 0
                        Layout.fillWidth: true
                        Layout.alignment: Qt.AlignTop
                        value: Scene.mouseSensitivity
                        onMoved: fvalue => Scene.mouseSensitivity = fvalue
                    }

                    SliderValue {
                        title: "Zoom Speed"
                        from: 1
                        to: 25
                        Layout.fillWidth: true
                        value: Scene.zoomAmount
                        defaultValue: Scene.defaultZoomAmount
                        onMoved: fvalue => Scene.zoomAmount = Math.round(fvalue)
                    }
                }
            }

            SectionHeader {
                id: misc_section_title
                titleName: "misc_section_title"
                text: "Analysis Tool"
                isVisible: MenuPane.miscVisible
                onIsVisibleChanged: MenuPane.miscVisible = isVisible
            }

            MiscMenu {
                visible: misc_section_title.isVisible
                Layout.fillWidth: true
                isModel: Scene.isModel
            }
        }
    }
}
