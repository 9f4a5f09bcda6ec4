import QtQuick
import QtTest
import Qt.labs.folderlistmodel
import Brakwell

Item {
    id: top
    width: 400
    height: 1300

    property url currentFile

    // Room above the browser for dragging its boxes' bars past their tops.
    DirectoriesListView {
        id: browser
        y: 300
        width: 380
        currentFile: top.currentFile
    }

    Component {
        id: browserComponent

        DirectoriesListView {
            width: 380
        }
    }

    SignalSpy {
        id: selectedSpy
        target: browser
        signalName: "fileSelected"
    }

    TestCase {
        name: "DirectoriesListView"
        id: testCase
        when: windowShown

        property ListView folderList: findChild(browser, "folderList")
        property ListView filesList: findChild(browser, "filesList")

        // The last path segment of a URL, decoded.
        function nameOf(url) {
            const path = decodeURIComponent(url.toString());
            return path.substring(path.lastIndexOf("/") + 1);
        }

        function media(path) {
            return Shell.mediaTree().toString() + "/" + path;
        }

        function folderListViewBox() {
            return findChild(browser, "folderResizeBar").parent;
        }

        function filesListViewBox() {
            return findChild(browser, "filesResizeBar").parent;
        }

        function chosenFolder() {
            return folderList.currentItem ? folderList.currentItem.fileName : "";
        }

        // The texts of a list's shown rows, in model order.
        function shownTexts(list) {
            const texts = [];
            for (let i = 0; i < list.count; ++i) {
                const row = list.itemAtIndex(i);
                if (!row)
                    texts.push("<row " + i + " not made>");
                else if (row.visible)
                    texts.push(row.text);
            }
            return texts;
        }

        // The models list asynchronously, and a model can report itself ready while it still
        // holds the previous folder's entries; so the test waits for the rows themselves.
        function compareShownTexts(list, expected) {
            for (let waited = 0; waited < 3000 && shownTexts(list).join("|") !== expected.join("|"); waited += 50)
                wait(50);
            compare(shownTexts(list), expected);
        }

        readonly property var rootFolders: ["1 = (2024) trip", "0 = <root>", "2 = models", "3 = stills", "4 = videos"]
        readonly property var rootEntries: ["1 = (2024) trip", "2 = c.Png", "3 = models", "4 = stills", "5 = videos"]

        function init() {
            top.currentFile = "";
            browser.rootFolder = Shell.mediaTree();
            compareShownTexts(folderList, rootFolders);
            Scene.selectFolder(0);
            compare(chosenFolder(), ".");
            compareShownTexts(filesList, rootEntries);
            selectedSpy.clear();
        }

        function cleanup() {
            Shell.restoreAccess();
            Shell.removeFolder(Shell.mediaTree(), "new one");
            for (const name of ["wandering", "away", "next", "later"])
                Shell.removeFolder(Shell.scratchUrl(""), name);
            rootWatch.interval = 1000;
        }

        property QtObject rootWatch: findChild(browser, "rootWatch")

        // A root of the scratch folder with two sub-folders, shown with "models" chosen; its
        // watch looks often, so that the tests need not wait long for what it sees.
        function showWanderingRoot() {
            const wandering = Shell.scratchUrl("wandering");
            verify(Shell.makeTree(wandering, ["models/", "models/a.obj", "stills/"]));
            rootWatch.interval = 50;
            browser.rootFolder = wandering;
            compareShownTexts(folderList, ["0 = <root>", "1 = models", "2 = stills"]);
            Scene.selectFolder(1);
            compareShownTexts(filesList, ["1 = a.obj"]);
            return wandering;
        }

        // Another folder put in the root's place at once, as a sync tool does: the root is
        // never missing for a look.
        function replaceWanderingRoot(entries) {
            const next = Shell.scratchUrl("next");
            verify(Shell.makeTree(next, entries));
            verify(Shell.removeFolder(Shell.scratchUrl(""), "wandering"));
            verify(Shell.moveFolder(next, Shell.scratchUrl("wandering")));
        }

        // The root taken away while it is shown (a drive unplugged, the folder moved or removed)
        // is named as missing, and logged once. Once a folder is back in its place it is listed
        // and followed again, with the chosen folder chosen again while it is there.
        function test_rootGoneAndBack_data() {
            const both = ["0 = <root>", "1 = models", "2 = stills"];
            return [{tag: "moved away and back", remade: null, folders: both, chosen: "models", files: ["1 = a.obj"]},
                    {tag: "removed and made again", remade: ["models/", "models/b.obj", "stills/"], folders: both, chosen: "models", files: ["1 = b.obj"]},
                    {tag: "made again without the chosen folder", remade: ["stills/"], folders: ["0 = <root>", "1 = stills"], chosen: ".", files: ["1 = stills"]}];
        }

        function test_rootGoneAndBack(data) {
            const wandering = showWanderingRoot();
            const path = Shell.localPath(wandering);
            const gone = "The root folder \"" + path + "\" does not exist";
            ignoreWarning(gone);
            failOnWarning(gone);
            if (data.remade)
                verify(Shell.removeFolder(Shell.scratchUrl(""), "wandering"));
            else
                verify(Shell.moveFolder(wandering, Shell.scratchUrl("away")));
            const row = findChild(browser, "missingRootRow");
            tryVerify(() => row.visible);
            compare(row.text, "0 = <root> not found: " + path);
            compare(folderList.count, 0);
            compare(filesList.count, 0);
            // The watch looks again and again; the log names the loss once.
            wait(500);

            if (data.remade)
                verify(Shell.makeTree(wandering, data.remade));
            else
                verify(Shell.moveFolder(Shell.scratchUrl("away"), wandering));
            compareShownTexts(folderList, data.folders);
            tryVerify(() => chosenFolder() === data.chosen);
            compareShownTexts(filesList, data.files);
            verify(!row.visible);
            // Followed again: a folder made in it is listed.
            verify(Shell.makeFolder(wandering, "videos"));
            compareShownTexts(folderList, data.folders.concat([data.folders.length + " = videos"]));
        }

        // A root that is not there when the browser gets it, or may not be listed, is listed as
        // soon as it is.
        function test_rootAppearsLater_data() {
            return [{tag: "made later", unreadable: false, row: "0 = <root> not found: "},
                    {tag: "opened later", unreadable: true, row: "0 = <root> cannot be read: "}];
        }

        function test_rootAppearsLater(data) {
            const later = data.unreadable ? Shell.unreadableFolder() : Shell.scratchUrl("later");
            rootWatch.interval = 50;
            browser.rootFolder = later;
            const row = findChild(browser, "missingRootRow");
            compare(row.text, data.row + Shell.localPath(later));
            wait(200);
            verify(row.visible);
            compare(folderList.count, 0);

            if (data.unreadable)
                Shell.restoreAccess();
            else
                verify(Shell.makeTree(later, ["stills/"]));
            compareShownTexts(folderList, data.unreadable ? ["0 = <root>"] : ["0 = <root>", "1 = stills"]);
            tryVerify(() => chosenFolder() === ".");
            verify(!row.visible);
        }

        // Another folder in the root's place between two looks is listed, and followed.
        function test_rootReplacedAtOnce() {
            const wandering = showWanderingRoot();
            replaceWanderingRoot(["models/", "models/b.obj", "stills/", "videos/"]);
            compareShownTexts(folderList, ["0 = <root>", "1 = models", "2 = stills", "3 = videos"]);
            tryVerify(() => chosenFolder() === "models");
            compareShownTexts(filesList, ["1 = b.obj"]);
            verify(Shell.makeTree(wandering, ["models/c.obj", "new one/"]));
            compareShownTexts(folderList, ["0 = <root>", "1 = models", "2 = new one", "3 = stills", "4 = videos"]);
            compareShownTexts(filesList, ["1 = b.obj", "2 = c.obj"]);
        }

        // The root chosen again unchanged is read anew at once, whatever the watch has seen: no
        // watch sees what changes on a share.
        function test_sameRootChosenAgain() {
            const wandering = showWanderingRoot();
            rootWatch.interval = 3600000;
            replaceWanderingRoot(["models/", "models/b.obj"]);
            // What the folder models make of the removal is in before the root changes again.
            wait(300);
            verify(Shell.makeTree(wandering, ["stills/"]));
            Scene.relistRootFolder();
            compareShownTexts(folderList, ["0 = <root>", "1 = models", "2 = stills"]);
            tryVerify(() => chosenFolder() === "models");
            compareShownTexts(filesList, ["1 = b.obj"]);
        }

        // The shell sets the root after the browser is made, or the browser gets it at once; the
        // folder models may still be listing the program's working folder then. The root entry is
        // chosen all the same, although "(2024) trip" sorts before ".", and it stays chosen.
        function test_startChoosesTheRoot_data() {
            return [{tag: "root set after creation", atCreation: false}, {tag: "root given at creation", atCreation: true}];
        }

        function test_startChoosesTheRoot(data) {
            const made = createTemporaryObject(browserComponent, top, data.atCreation ? {rootFolder: Shell.mediaTree()} : {});
            if (!data.atCreation)
                made.rootFolder = Shell.mediaTree();
            const madeFolders = findChild(made, "folderList");
            const madeFiles = findChild(made, "filesList");
            compareShownTexts(madeFolders, rootFolders);
            tryVerify(() => madeFolders.currentItem && madeFolders.currentItem.fileName === ".");
            compareShownTexts(madeFiles, rootEntries);
            wait(200);
            compare(madeFolders.currentItem.fileName, ".");
            compare(shownTexts(madeFiles), rootEntries);
        }

        // A folder made or removed from outside re-lists the root; the chosen folder stays chosen
        // while it is there, and the root is chosen once it is gone.
        function test_chosenFolderOutlivesChangesOnDisk() {
            Scene.selectFolder(2);
            compare(chosenFolder(), "models");
            compareShownTexts(filesList, ["1 = a.obj", "2 = b.GLB"]);
            verify(Shell.makeFolder(Shell.mediaTree(), "new one"));
            compareShownTexts(folderList, ["1 = (2024) trip", "0 = <root>", "2 = models", "3 = new one", "4 = stills", "5 = videos"]);
            // The re-listing moves the current row for a moment; the chosen folder comes back to it.
            tryVerify(() => chosenFolder() === "models");
            compareShownTexts(filesList, ["1 = a.obj", "2 = b.GLB"]);

            Scene.selectFolder(3);
            compare(chosenFolder(), "new one");
            verify(Shell.removeFolder(Shell.mediaTree(), "new one"));
            compareShownTexts(folderList, rootFolders);
            tryVerify(() => chosenFolder() === ".");
            compareShownTexts(filesList, rootEntries);
        }

        // Folder names with characters that URLs give a meaning to, under a root named so too:
        // each folder lists its own entries, and its file is reported under its own path.
        function test_oddFolderNames_data() {
            return Shell.oddFolderNames().map(name => ({tag: name, name: name}));
        }

        function test_oddFolderNames(data) {
            const oddRoot = Shell.oddTree();
            browser.rootFolder = oddRoot;
            tryVerify(() => chosenFolder() === ".");
            compareShownTexts(filesList, Shell.oddFolderNames().sort().map((name, i) => (i + 1) + " = " + name));
            let row = null;
            for (let i = 0; i < folderList.count; ++i) {
                if (folderList.itemAtIndex(i).fileName === data.name)
                    row = folderList.itemAtIndex(i);
            }
            verify(row, data.name);
            mouseClick(row);
            compare(chosenFolder(), data.name);
            compareShownTexts(filesList, ["1 = inside.jpg"]);
            mouseClick(filesList.itemAtIndex(0));
            compare(selectedSpy.count, 1);
            compare(Shell.localPath(selectedSpy.signalArguments[0][0]), Shell.localPath(oddRoot) + "/" + data.name + "/inside.jpg");
            // The open file is highlighted where it is listed.
            top.currentFile = selectedSpy.signalArguments[0][0];
            tryCompare(filesList, "currentIndex", 0);
        }

        function test_rowTexts() {
            // "(2024) trip" sorts before "." and ".."; the root keeps number 0 all the same.
            compare(shownTexts(folderList), rootFolders);
            compare(chosenFolder(), ".");
            const dotDot = folderList.itemAtIndex(2);
            compare(dotDot.fileName, "..");
            compare(dotDot.height, 0);
            // The root's own entries: sub-folders whatever their names, media files of every kind
            // whatever the case of their extension, in one name-sorted list.
            compare(shownTexts(filesList), rootEntries);
        }

        function test_folderSignals() {
            const steps = [
                {signal: "prevFolder", argument: undefined, folder: "."},
                {signal: "nextFolder", argument: undefined, folder: "(2024) trip"},
                {signal: "nextFolder", argument: undefined, folder: "models"},
                {signal: "prevFolder", argument: undefined, folder: "(2024) trip"},
                {signal: "prevFolder", argument: undefined, folder: "."},
                {signal: "selectFolder", argument: 4, folder: "videos"},
                {signal: "nextFolder", argument: undefined, folder: "videos"},
                {signal: "selectFolder", argument: 5, folder: "videos"},
                {signal: "selectFolder", argument: -1, folder: "videos"},
                {signal: "selectFolder", argument: 0, folder: "."},
                {signal: "selectFolder", argument: 3, folder: "stills"},
            ];
            for (const step of steps) {
                if (step.argument === undefined)
                    Scene[step.signal]();
                else
                    Scene[step.signal](step.argument);
                compare(chosenFolder(), step.folder, step.signal + "(" + step.argument + ")");
            }
            // The file list shows the chosen folder's media only.
            compareShownTexts(filesList, ["1 = x.jpg", "2 = y.tif"]);
            compare(selectedSpy.count, 0);
        }

        function test_rootWithoutSubFolders() {
            browser.rootFolder = media("models");
            compareShownTexts(folderList, ["0 = <root>"]);
            tryVerify(() => chosenFolder() === ".");
            Scene.nextFolder();
            compare(chosenFolder(), ".");
            // The root of a tree lists all media, so the models folder's picture shows as well.
            compareShownTexts(filesList, ["1 = a.obj", "2 = b.GLB", "3 = b.png"]);
        }

        function test_newRootReturnsToRootEntry() {
            Scene.selectFolder(2);
            compare(chosenFolder(), "models");
            compareShownTexts(filesList, ["1 = a.obj", "2 = b.GLB"]);
            browser.rootFolder = media("stills");
            tryVerify(() => chosenFolder() === "." && folderList.currentItem.fileUrl.toString() === media("stills/."));
            compareShownTexts(filesList, ["1 = x.jpg", "2 = y.tif", "3 = z.mp4"]);
        }

        function test_itemSignals() {
            compare(filesList.currentIndex, -1);
            Scene.prevItem();
            compare(selectedSpy.count, 0);
            // With nothing highlighted the next item is the first entry, here a sub-folder.
            Scene.nextItem();
            compare(nameOf(selectedSpy.signalArguments[0][0]), "(2024) trip");
            Scene.selectItem(1);
            compare(nameOf(selectedSpy.signalArguments[1][0]), "c.Png");
            Scene.selectItem(filesList.count);
            Scene.selectItem(-1);
            compare(selectedSpy.count, 2);
            // Reporting changes no highlight; the open file does.
            compare(filesList.currentIndex, -1);
            top.currentFile = media("c.Png");
            compare(filesList.currentIndex, 1);
            Scene.nextItem();
            Scene.prevItem();
            compare(nameOf(selectedSpy.signalArguments[2][0]), "models");
            compare(nameOf(selectedSpy.signalArguments[3][0]), "(2024) trip");
        }

        function test_highlight_data() {
            const stills = ["1 = x.jpg", "2 = y.tif"];
            return [
                {tag: "root level", folder: 0, listing: rootEntries, file: "c.Png", row: 1},
                {tag: "in a sub-folder", folder: 3, listing: stills, file: "stills/y.tif", row: 1},
                {tag: "below the chosen folder", folder: 0, listing: rootEntries, file: "stills/y.tif", row: -1},
                {tag: "in another folder", folder: 2, listing: ["1 = a.obj", "2 = b.GLB"], file: "stills/y.tif", row: -1},
                {tag: "filtered out", folder: 3, listing: stills, file: "stills/z.mp4", row: -1},
            ];
        }

        function test_highlight(data) {
            top.currentFile = media(data.file);
            Scene.selectFolder(data.folder);
            compareShownTexts(filesList, data.listing);
            tryCompare(filesList, "currentIndex", data.row);
            // Once set, the highlight stays while the listing holds.
            wait(100);
            compare(filesList.currentIndex, data.row);
        }

        function test_clicks() {
            const subFolder = filesList.itemAtIndex(3);
            compare(subFolder.fileName, "stills");
            mouseClick(subFolder);
            compare(selectedSpy.count, 1);
            compare(nameOf(selectedSpy.signalArguments[0][0]), "stills");
            compare(filesList.currentIndex, -1);
            compare(chosenFolder(), ".");

            mouseClick(folderList.itemAtIndex(3));
            compare(chosenFolder(), "models");
            compareShownTexts(filesList, ["1 = a.obj", "2 = b.GLB"]);
            compare(selectedSpy.count, 1);
        }

        // A browser made without a root folder, or with one that is not there or may not be
        // listed, lists nothing: not the program's working folder, which its folder models fall
        // back to. A missing or unreadable root is named in the root's row.
        function test_nothingListedWithoutARoot_data() {
            return [{tag: "no root", root: "", row: ""},
                    {tag: "missing root", root: media("gone"), row: "0 = <root> not found: " + decodeURIComponent(media("gone").replace("file://", ""))},
                    {tag: "unreadable root", root: "unreadable", row: "0 = <root> cannot be read: "}];
        }

        function test_nothingListedWithoutARoot(data) {
            if (data.root === "unreadable") {
                data.root = Shell.unreadableFolder();
                data.row += Shell.localPath(data.root);
            }
            const made = createTemporaryObject(browserComponent, top, {rootFolder: data.root});
            // Room for the listing that the models start on their own.
            wait(500);
            compare(findChild(made, "folderList").count, 0);
            compare(findChild(made, "filesList").count, 0);
            const row = findChild(made, "missingRootRow");
            verify(row);
            compare(row.visible, data.row !== "");
            if (data.row !== "")
                compare(row.text, data.row);

            // Once the root is there it is listed.
            made.rootFolder = Shell.mediaTree();
            compareShownTexts(findChild(made, "folderList"), rootFolders);
            verify(!row.visible);
        }

        function test_resizeBars_data() {
            return [{tag: "folders", bar: "folderResizeBar", height: 120}, {tag: "files", bar: "filesResizeBar", height: 150}];
        }

        // Drags a box's bar `dy` pixels down (up when negative), in two moves. A press soon after
        // the last one would be taken for a double click.
        function dragBar(bar, dy) {
            wait(Qt.styleHints.mouseDoubleClickInterval + 50);
            const y = bar.mapToItem(top, 0, 0).y + 2;
            mousePress(top, 10, y);
            mouseMove(top, 10, y + dy / 2);
            mouseMove(top, 10, y + dy);
            mouseRelease(top, 10, y + dy);
        }

        function test_resizeBars(data) {
            const bar = findChild(browser, data.bar);
            const box = bar.parent;
            compare(box.height, data.height);
            dragBar(bar, 500);
            compare(box.height, 300);
            // Upwards the box shrinks by the pointer's travel; moves without a press change nothing.
            dragBar(bar, -80);
            compare(box.height, 220);
            mouseMove(bar, 10, 2);
            mouseMove(bar, 10, 4);
            compare(box.height, 220);
            // Dragged past its top the box shrinks to nothing, not below: the boxes stay in order.
            dragBar(bar, -400);
            compare(box.height, 0);
            verify(filesListViewBox().y > folderListViewBox().y);
            box.height = data.height;
        }
    }
}
