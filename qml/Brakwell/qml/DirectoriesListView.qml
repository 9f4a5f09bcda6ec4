import QtQuick
import QtQuick.Controls
import Qt.labs.folderlistmodel
import Brakwell

// The media browser: the root folder with its sub-folders above, the entries of the chosen
// folder below. It only reports the entry the user or a browsing key picked; opening it is the
// shell's business, and the file list's highlight follows what the shell then reports as open.
Column {
    id: root

    property url rootFolder
    property url currentFile
    // Nothing is listed without a root folder: a folder model without a folder lists the
    // program's working folder, and one whose folder is missing may still show that listing.
    readonly property bool rootFound: Scene.folderExists(rootFolder)

    signal fileSelected(url fileUrl)

    // The folder model sorts "." and ".." by name like any folder, so a sub-folder such as
    // "(2024) trip" can come first. Folders are therefore numbered by name, not by row: the
    // root (".") is 0, the sub-folders count from 1 and ".." has no number.
    function isDotEntry(name) {
        return name === "." || name === "..";
    }

    function folderNumberOfRow(row) {
        if (row < 0)
            return -1;
        if (isDotEntry(folderModel.get(row, "fileName")))
            return 0;
        let number = 1;
        for (let i = 0; i < row; ++i) {
            if (!isDotEntry(folderModel.get(i, "fileName")))
                ++number;
        }
        return number;
    }

    // The row of a folder number, or -1 when there is no such folder.
    function rowOfFolderNumber(number) {
        let subFolders = 0;
        for (let row = 0; row < folderModel.count; ++row) {
            const name = folderModel.get(row, "fileName");
            if (name === "." ? number === 0 : name !== ".." && ++subFolders === number)
                return row;
        }
        return -1;
    }

    function selectFolderNumber(number) {
        const row = rowOfFolderNumber(number);
        if (row >= 0)
            folderList.currentIndex = row;
    }

    function selectFileRow(row) {
        if (row >= 0 && row < filesList.count)
            root.fileSelected(filesModel.get(row, "fileUrl"));
    }

    // A new root is listed asynchronously: until the listing is in, the rows are the old root's
    // and no folder is chosen; then the root entry is.
    onRootFolderChanged: {
        folderList.rootEntryPending = true;
        folderList.currentIndex = -1;
    }

    spacing: 5

    component EntryRow: Label {
        required property string fileName
        required property url fileUrl
        required property int index
        readonly property ListView view: ListView.view

        width: view ? view.width : 0
        font: Style.fontDefault
        color: Style.text
    }

    component EntryHighlight: Rectangle {
        color: "#636363"
    }

    // A bar along the bottom of its box that drags the box's height between 0 and 300. Below 0
    // the column would pull the boxes under it up over the ones above.
    component ResizeBar: Rectangle {
        id: bar

        height: 5
        anchors.bottom: parent.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        color: area.containsMouse ? "lightgrey" : "grey"

        MouseArea {
            id: area

            property real mouseYOnPress
            property real initialHeight

            anchors.fill: parent
            hoverEnabled: true
            onPressed: mouse => {
                mouseYOnPress = mapToGlobal(mouse.x, mouse.y).y;
                initialHeight = bar.parent.height;
            }
            onPositionChanged: mouse => {
                if (pressed)
                    bar.parent.height = Math.max(0, Math.min(300, initialHeight + mapToGlobal(mouse.x, mouse.y).y - mouseYOnPress));
            }
        }
    }

    Rectangle {
        id: folderListViewContainer

        width: root.width
        height: 120
        color: "transparent"
        border.width: 1
        border.color: "grey"
        radius: 5

        ListView {
            id: folderList

            property bool rootEntryPending: true

            objectName: "folderList"
            anchors.fill: parent
            anchors.margins: 5
            clip: true
            highlight: EntryHighlight {}
            highlightMoveDuration: 100
            highlightMoveVelocity: -1
            ScrollBar.vertical: ScrollBar {}

            model: root.rootFound ? folderModel : null

            delegate: EntryRow {
                id: folderRow

                visible: fileName !== ".."
                height: visible ? implicitHeight : 0
                text: root.isDotEntry(fileName) ? "0 = <root>" : "%1 = %2".arg(root.folderNumberOfRow(index)).arg(fileName)

                MouseArea {
                    anchors.fill: parent
                    onClicked: folderRow.view.currentIndex = folderRow.index
                }
            }

            onCurrentItemChanged: {
                if (currentItem)
                    console.debug(" Current Item Changed " + currentItem.fileUrl);
            }
        }

        Label {
            objectName: "missingRootRow"
            anchors.fill: parent
            anchors.margins: 5
            visible: !root.rootFound && root.rootFolder.toString() !== ""
            text: "0 = <root> not found: " + decodeURIComponent(root.rootFolder.toString().replace(/^file:\/\//, ""))
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            font: Style.fontDefault
            color: Style.brightText
        }

        ResizeBar {
            objectName: "folderResizeBar"
        }
    }

    Rectangle {
        id: filesListViewContainer

        width: root.width
        height: 150
        color: "transparent"
        border.width: 1
        border.color: "grey"
        radius: 5

        ListView {
            id: filesList

            objectName: "filesList"
            anchors.fill: parent
            anchors.margins: 5
            clip: true
            currentIndex: filesModel.status === FolderListModel.Ready && filesModel.currentFileIsInFolder
                          ? filesModel.indexOf(root.currentFile) : -1
            highlight: EntryHighlight {}
            highlightMoveDuration: 100
            highlightMoveVelocity: -1
            ScrollBar.vertical: ScrollBar {}

            model: filesModel.folderUrl.toString() !== "" ? filesModel : null

            delegate: EntryRow {
                id: fileRow

                text: "%1 = %2".arg(index + 1).arg(fileName)

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.fileSelected(fileRow.fileUrl)
                }
            }
        }

        ResizeBar {
            objectName: "filesResizeBar"
        }
    }

    FolderListModel {
        id: folderModel

        folder: root.rootFolder
        showDirs: true
        showDotAndDotDot: true
        showFiles: false
        sortField: FolderListModel.Name

        onStatusChanged: {
            if (status === FolderListModel.Ready && folderList.rootEntryPending) {
                folderList.rootEntryPending = false;
                folderList.currentIndex = root.rowOfFolderNumber(0);
            }
        }
    }

    FolderListModel {
        id: filesModel

        readonly property url folderUrl: folderList.currentItem ? folderList.currentItem.fileUrl : ""
        readonly property bool currentFileIsInFolder: Scene.fileBelongsToFolder(folderUrl, root.currentFile)

        folder: folderUrl
        showDirs: true
        showFiles: true
        sortField: FolderListModel.Name
        // The patterns name each extension in lower and upper case; "c.Png" is a picture too.
        caseSensitive: false
        nameFilters: Scene.extensionFiltersForFolder(folder)
    }

    Connections {
        target: Scene

        function onNextFolder() {
            root.selectFolderNumber(root.folderNumberOfRow(folderList.currentIndex) + 1);
        }

        function onPrevFolder() {
            root.selectFolderNumber(root.folderNumberOfRow(folderList.currentIndex) - 1);
        }

        function onNextItem() {
            root.selectFileRow(filesList.currentIndex + 1);
        }

        function onPrevItem() {
            root.selectFileRow(filesList.currentIndex - 1);
        }

        function onSelectFolder(index) {
            root.selectFolderNumber(index);
        }

        function onSelectItem(index) {
            root.selectFileRow(index);
        }
    }
}
