import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Brakwell

// The stereo camera's section. For stereo pictures and videos (`isModel` false) only the display
// mode and the global eye switch act; everything else concerns 3D models.
GroupBox {
    id: cameraMenu

    property bool isModel: true

    component GroupBoxTitleLabel: Label {
        x: parent.leftPadding
        width: parent.availableWidth
        text: parent.title
        font: Style.fontDefault
        elide: Text.ElideRight
    }

    component ToolTipLabel: Label {
        font: Style.fontDefault
        ToolTip.visible: hover.containsMouse && ToolTip.text !== ""
        ToolTip.timeout: -1
        ToolTip.delay: Application.styleHints.mousePressAndHoldInterval

        MouseArea {
            id: hover
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.NoButton
        }
    }

    function join(textStrs) {
        return textStrs.map(line => line + "\n").join("");
    }

    ColumnLayout {
        anchors.left: parent.left
        anchors.right: parent.right

        ButtonX {
            text: "Fit Scene"
            enabled: cameraMenu.isModel
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            onClicked: Camera.viewAll()
        }

        GridLayout {
            columns: 3
            columnSpacing: 10
            Layout.fillWidth: true

            ToolTipLabel {
                text: "Display Mode"
                Layout.row: 1
                Layout.column: 0
                Layout.alignment: Qt.AlignLeft
                ToolTip.text: cameraMenu.join(["Select the display mode:",
                                               "- Stereo: renders in stereo with left and right eye cameras.",
                                               "- Mono: render using a centered camera between left and right eyes.",
                                               "- Left Eye: render using the left eye camera only.",
                                               "- Right Eye: render using the right eye camera only."])
            }

            ComboBox {
                objectName: "displayModeChoice"
                Layout.row: 1
                Layout.column: 1
                Layout.columnSpan: 2
                Layout.fillWidth: true
                textRole: "text"
                valueRole: "value"
                model: [
                    {text: "Stereo", value: Camera.DisplayMode.Stereo},
                    {text: "Mono", value: Camera.DisplayMode.Mono},
                    {text: "Left Eye", value: Camera.DisplayMode.Left},
                    {text: "Right Eye", value: Camera.DisplayMode.Right}
                ]
                currentIndex: Camera.displayMode
                onCurrentIndexChanged: {
                    if (currentIndex !== -1 && currentIndex !== Camera.displayMode)
                        Camera.displayMode = currentIndex;
                }
                // The box and its list lose their backgrounds with the shadow effect that Qt
                // Quick's software renderer cannot draw: there they go without the shadow.
                Component.onCompleted: {
                    if (Style.softwareRendered) {
                        background.layer.enabled = false;
                        popup.background.layer.enabled = false;
                    }
                }
            }

            CheckBoxX {
                title: "Switch Eyes Global"
                Layout.row: 2
                Layout.column: 0
                Layout.columnSpan: 3
                initial: Camera.flipped
                onChecked: checkValue => Camera.flipped = checkValue
                ToolTip.text: "Flip the Right and Left cameras."
            }

            // Works in hundredths of the eye distance.
            NonLinearSliderValue {
                title: "Camera Separation"
                Layout.row: 3
                Layout.column: 0
                Layout.columnSpan: 3
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                from: 0.1
                mid: 6.5
                to: 50
                precision: 2
                unit: ""
                value: Camera.eyeDistance * 100
                defaultValue: Camera.eyeDistanceDefaultValue * 100
                enabled: !_1_30th_separation_mode_checkbox.isChecked && cameraMenu.isModel
                onMoved: fvalue => Camera.eyeDistance = fvalue * 0.01
                ToolTip.text: cameraMenu.join(["Sets the virtual distance between the cameras for the left and the right eye.",
                                               "(Shift) F7 -", "(Shift) F8 +"])
            }

            SliderValue {
                title: "Convergence Distance:"
                Layout.row: 4
                Layout.column: 0
                Layout.columnSpan: 3
                Layout.fillWidth: true
                from: 0.1
                to: 100
                precision: 0
                unit: "%"
                value: Camera.focusDistance
                defaultValue: Camera.focusDistanceDefaultValue
                enabled: !Camera.autoFocus && cameraMenu.isModel
                onMoved: fvalue => Camera.focusDistance = fvalue
                ToolTip.text: cameraMenu.join(["Sets the focus plane distance as a % of the camera near and far planes.",
                                               "(Shift) F3 -", "(Shift) F4 +",
                                               "Auto set distance to 3D Cursor intersection with Ctrl+RMB"])
            }

            SliderValue {
                title: "Pop Out:"
                Layout.row: 5
                Layout.column: 0
                Layout.columnSpan: 3
                Layout.fillWidth: true
                from: -100
                to: 100
                precision: 0
                unit: "%"
                value: Camera.popOut
                defaultValue: Camera.popOutDefaultValue
                enabled: cameraMenu.isModel
                onMoved: fvalue => Camera.popOut = fvalue
                ToolTip.text: cameraMenu.join(["Controls if the object appears inside the screen or pops out of the screen.",
                                               "(Shift) F5 -", "(Shift) F6 +"])
            }
        }

        GroupBox {
            title: "Dynamic Camera"
            label: GroupBoxTitleLabel {}
            Layout.fillWidth: true

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right

                CheckBoxX {
                    id: _1_30th_separation_mode_checkbox
                    title: "Camera Sep. depends on Conv. Dist."
                    Layout.fillWidth: true
                    enabled: cameraMenu.isModel
                    initial: Camera.separationBasedOnFocusDistance
                    onChecked: checkValue => Camera.separationBasedOnFocusDistance = checkValue
                    ToolTip.text: "Automatically set the separation as 1/30th of the focus distance."
                }

                SliderValue {
                    title: "Divider:"
                    Layout.fillWidth: true
                    from: 10
                    to: 50
                    precision: 0
                    unit: ""
                    value: Camera.separationBasedOnFocusDistanceDivider
                    defaultValue: Camera.separationBasedOnFocusDistanceDividerDefaultValue
                    visible: Camera.separationBasedOnFocusDistance
                    enabled: cameraMenu.isModel
                    // Halves round upwards.
                    onMoved: fvalue => Camera.separationBasedOnFocusDistanceDivider = Math.round(fvalue)
                    ToolTip.text: "Dividers by which we device the focusDistance to obtain the eyeSeparation"
                }

                CheckBoxX {
                    title: "Auto Convergence"
                    Layout.fillWidth: true
                    enabled: cameraMenu.isModel
                    initial: Camera.autoFocus
                    onChecked: checkValue => Camera.autoFocus = checkValue
                    ToolTip.text: cameraMenu.join(["Automatically adjusts focus within the auto focus area.",
                                                   "Use Ctrl+RMB to focus manually, when switched off.", "F2"])
                }

                CheckBoxX {
                    title: "Show Auto Convergence Area"
                    Layout.fillWidth: true
                    enabled: Camera.autoFocus && cameraMenu.isModel
                    visible: enabled
                    initial: Camera.showAutoFocusArea
                    onChecked: checkValue => Camera.showAutoFocusArea = checkValue
                    ToolTip.text: cameraMenu.join(["Shows the auto focus area handle.", "Shift + F2"])
                }
            }
        }

        GroupBox {
            title: "Screen Dimensions / Field of View"
            label: GroupBoxTitleLabel {}
            Layout.fillWidth: true
            enabled: cameraMenu.isModel

            ColumnLayout {
                anchors.left: parent.left
                anchors.right: parent.right

                CheckBoxX {
                    id: fovByPhysicalDimCheckBox
                    title: "By Physical Dimension"
                    Layout.fillWidth: true
                    initial: Camera.fovByPhysicalDim
                    onChecked: checkValue => Camera.fovByPhysicalDim = checkValue
                    ToolTip.text: "Set FOV by physical dimension of projection area and viewer distance."
                }

                NonLinearSliderValue {
                    title: "Screen Height"
                    Layout.fillWidth: true
                    from: 0.1
                    mid: 0.5
                    to: 10
                    precision: 2
                    unit: "m"
                    value: Camera.screenHeight
                    defaultValue: Camera.screenHeightDefaultValue
                    enabled: fovByPhysicalDimCheckBox.isChecked
                    visible: enabled
                    onMoved: fvalue => Camera.screenHeight = fvalue
                    ToolTip.text: "The physical HEIGHT of the screen or projection area respectively in meters."
                }

                NonLinearSliderValue {
                    title: "Viewer Distance"
                    Layout.fillWidth: true
                    from: 0.1
                    mid: 2
                    to: 50
                    precision: 2
                    unit: "m"
                    value: Camera.viewerDistance
                    defaultValue: Camera.viewerDistanceDefaultValue
                    enabled: fovByPhysicalDimCheckBox.isChecked
                    visible: enabled
                    onMoved: fvalue => Camera.viewerDistance = fvalue
                    ToolTip.text: "The physical viewer distance to the screenin meters."
                }

                SliderValue {
                    title: "FOV"
                    Layout.fillWidth: true
                    from: 10
                    to: 170
                    precision: 1
                    unit: "°"
                    value: Camera.fov
                    defaultValue: Camera.fovDefaultValue
                    enabled: !fovByPhysicalDimCheckBox.isChecked
                    onMoved: fvalue => Camera.fov = fvalue
                    ToolTip.text: "Set field of view (vertical angle) directly."
                }
            }
        }
    }
}
