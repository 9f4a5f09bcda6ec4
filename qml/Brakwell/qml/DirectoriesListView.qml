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
    // The height that the page leaves for the browser: the file box, then the folder box, shrink
    // to it, so that no row is cut off below the page.
    property real availableHeight: Infinity
    // Nothing is listed without a root folder: a folder model without a folder lists the
    // program's working folder, and one whose folder is missing may still show that listing.
    // Whether the root is there is followed on disk while the program runs.
    readonly property bool rootFound: rootWatch.found
    readonly property bool rootReadable: rootWatch.readable
    // Set and cleared at once to make the folder models read their folders anew: they do so only
    // when their folder changes, and stop following a folder that was removed.
    property bool relisting: false
    // The chosen folder's entry URL ("<root>/." for the root itself), or "" before the root's
    // listing is in. Re-listing the root (a folder made or removed on disk) resets the list's
    // rows; the choice is found again by it.
    property string chosenFolderUrl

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
            chooseFolderRow(row);
    }

    function chooseFolderRow(row) {
        chosenFolderUrl = folderModel.get(row, "fileUrl").toString();
        folderList.currentIndex = row;
    }

    // Whether the folder model holds the root's own listing: while a new folder is read, it still
    // holds the one before (at start-up the program's working folder).
    function listsRoot() {
        const row = rowOfFolderNumber(0);
        return rootReadable && row >= 0 && Scene.isSameFolder(folderModel.get(row, "fileUrl"), rootFolder);
    }

    // After each change of the folder model's rows: the chosen folder where it is now, the root
    // when it is gone or none was chosen, nothing while the rows are not the root's.
    function followListing() {
        if (!listsRoot()) {
            folderList.currentIndex = -1;
            return;
        }
        let row = -1;
        for (let i = 0; i < folderModel.count && row < 0; ++i) {
            if (folderModel.get(i, "fileUrl").toString() === chosenFolderUrl)
                row = i;
        }
        if (row < 0)
            chooseFolderRow(rowOfFolderNumber(0));
        else
            folderList.currentIndex = row;
    }

    function readFoldersAnew() {
        relisting = true;
        relisting = false;
    }

    // Looks at the root and reads it and the chosen folder anew, also when nothing seems to have
    // changed: the user chose the same root again.
    function relist() {
        rootWatch.check();
        readFoldersAnew();
    }

    function selectFileRow(row) {
        if (row >= 0 && row < filesList.count)
            root.fileSelected(filesModel.get(row, "fileUrl"));
    }

    // A new root is listed asynchronously: until its listing is in, the rows are the old root's
    // and no folder is chosen; then the root entry is.
    onRootFolderChanged: {
        chosenFolderUrl = "";
        followListing();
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
                    bar.parent.wantedHeight = Math.max(0, Math.min(300, initialHeight + mapToGlobal(mouse.x, mouse.y).y - mouseYOnPress));
            }
        }
    }

    Rectangle {
        id: folderListViewContainer

        // The height the resize bar gives; the box shows less when the page has no room for it.
        property real wantedHeight: 120

        width: root.width
        height: Math.max(0, Math.min(wantedHeight, root.availableHeight))
        color: "transparent"
        border.width: 1
        border.color: "grey"
        radius: 5

        ListView {
            id: folderList

            objectName: "folderList"
            anchors.fill: parent
            anchors.margins: 5
            clip: true
            highlight: EntryHighlight {}
            highlightMoveDuration: 100
            highlightMoveVelocity: -1
            ScrollBar.vertical: ScrollBar {}

            model: root.rootReadable ? folderModel : null

            delegate: EntryRow {
                id: folderRow

                visible: fileName !== ".."
                height: visible ? implicitHeight : 0
                text: root.isDotEntry(fileName) ? "0 = <root>" : "%1 = %2".arg(root.folderNumberOfRow(index)).arg(fileName)

                MouseArea {
                    anchors.fill: parent
                    onClicked: root.chooseFolderRow(folderRow.index)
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
            visible: !root.rootReadable && root.rootFolder.toString() !== ""
            text: (root.rootFound ? "0 = <root> cannot be read: " : "0 = <root> not found: ") + decodeURIComponent(root.rootFolder.toString().replace(/^file:\/\//, ""))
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

        property real wantedHeight: 150

        width: root.width
        height: Math.max(0, Math.min(wantedHeight, root.availableHeight - folderListViewContainer.height - root.spacing))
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

    RootFolderWatch {
        id: rootWatch

        objectName: "rootWatch"
        folder: root.rootFolder
        // Another folder in the root's place: the models still show the one before.
        onReplaced: root.readFoldersAnew()
    }

    FolderListModel {
        id: folderModel

        folder: root.rootReadable && !root.relisting ? Scene.folderModelUrl(root.rootFolder) : ""
        showDirs: true
        showDotAndDotDot: true
        showFiles: false
        sortField: FolderListModel.Name

        // The list view resets its current row on a reset of the rows; the chosen one is set
        // back after every handler has run.
        onStatusChanged: Qt.callLater(root.followListing)
        onModelReset: Qt.callLater(root.followListing)
        onRowsInserted: Qt.callLater(root.followListing)
        onRowsRemoved: Qt.callLater(root.followListing)
        onDataChanged: Qt.callLater(root.followListing)
    }

    FolderListModel {
        id: filesModel

        // The chosen folder rather than the list's current row, which a re-listing of the root
        // moves for a moment.
        readonly property url folderUrl: folderList.currentItem ? root.chosenFolderUrl : ""
        readonly property url listedFolder: root.relisting ? "" : Scene.folderModelUrl(folderUrl)
        readonly property bool currentFileIsInFolder: Scene.fileBelongsToFolder(folderUrl, root.currentFile)

        // The folder's patterns go in before the folder. The model's listing thread loses a
        // change of patterns alone that comes while it is still listing: set after the folder,
        // they could leave the last folder's kinds of files shown.
        function follow() {
            nameFilters = Scene.extensionFiltersForFolder(folderUrl);
            folder = listedFolder;
        }

        onListedFolderChanged: follow()
        Component.onCompleted: follow()
        showDirs: true
        showFiles: true
        sortField: FolderListModel.Name
        // The patterns name each extension in lower and upper case; "c.Png" is a picture too.
        caseSensitive: false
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

        function onRelistRootFolder() {
            root.relist();
        }
    }
}
