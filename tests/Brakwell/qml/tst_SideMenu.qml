import QtQuick
import QtTest
import QtQuick.Controls
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 1100

    // The root page as the side-menu host loads it.
    Loader {
        id: menu
        source: "qrc:/qt/qml/common/qml/side_menu.qml"
    }

    SignalSpy {
        id: dialogSpy
        target: Scene
        signalName: "OpenLoadModelDialog"
    }

    SignalSpy {
        id: openSpy
        target: Scene
        signalName: "OpenFile"
    }

    TestCase {
        name: "SideMenu"
        id: testCase
        when: windowShown

        // In the table's order: each section's title, its menu-pane flag and stored key, and a
        // control of its body.
        readonly property var sections: [
            {title: "video_section_title", header: "Video Control", flag: "videoVisible", key: "video_visible", body: "Side by Side"},
            {title: "image_light_section_title", header: "Image & Light Settings", flag: "imageLightVisible", key: "image_light_visible", body: "Gain:"},
            {title: "camera_section_title", header: "Camera", flag: "cameraVisible", key: "camera_visible", body: "Fit Scene"},
            {title: "cursor_section_title", header: "Cursor", flag: "cursorVisible", key: "cursor_visible", body: "3D Cursor Properties"},
            {title: "navigation_section_title", header: "System Mouse", flag: "navigationVisible", key: "navigation_visible", body: "Zoom Speed"},
            {title: "misc_section_title", header: "Analysis Tool", flag: "miscVisible", key: "misc_visible", body: "Zero Plane"},
        ]

        function control(name) {
            const found = Pages.find(menu.item, name);
            verify(found, name);
            return found;
        }

        function sectionTitle(section) {
            const found = findChild(menu.item, section.title);
            verify(found, section.title);
            return found;
        }

        // The page's scroll view, found from a section header inside it.
        function scrollView() {
            for (let item = sectionTitle(sections[0]); item; item = item.parent) {
                if (item.objectName === "cameraScrollView")
                    return item;
            }
            return null;
        }

        function scrollBar(view, orientation) {
            for (let i = 0; i < view.children.length; ++i) {
                const child = view.children[i];
                if (child.policy !== undefined && child.orientation === orientation)
                    return child;
            }
            return null;
        }

        function expand(section) {
            const title = sectionTitle(section);
            if (!title.isVisible)
                mouseClick(title);
            verify(title.isVisible);
            waitForRendering(menu.item);
        }

        function init() {
            // A fresh page on collapsed sections and a model, as on a first run.
            menu.active = false;
            for (const section of sections)
                MenuPane[section.flag] = false;
            Shell.setAsset(Scene, true, false);
            Shell.setBrowsing(Scene, "", "");
            Scene.zoomAmount = Scene.defaultZoomAmount;
            Scene.mouseSensitivity = 5;
            menu.active = true;
            tryCompare(menu, "status", Loader.Ready);
            mouseMove(top, top.width - 1, top.height - 1);
            ToolTip.toolTip.close();
            dialogSpy.clear();
            openSpy.clear();
            waitForRendering(menu.item);
        }

        function test_rootPage() {
            const root = menu.item;
            compare(root.width, 360);
            compare(root.height, 1080);
            const logos = findChild(root, "makerLogo").parent.parent;
            compare(logos.height, 100);
            compare(logos.mapToItem(root, 0, 0).y + logos.height, root.height);
            // The only page fills what the logos leave, and its sections are 10 narrower.
            const stack = menu.item.children[0];
            compare(stack.depth, 1);
            compare(stack.y, 0);
            compare(stack.height + root.spacing + logos.height, root.height);
            compare(stack.currentItem.width, 360);
            compare(stack.currentItem.height, stack.height);
            compare(control("Browse...").width, 360);
            // Every tool tip of the menu shows in one font.
            compare(ToolTip.toolTip.font.family, "Open Sans");
            compare(ToolTip.toolTip.font.pointSize, 12);
        }

        function test_pageBaseKnowsItsStack() {
            const stack = menu.item.children[0];
            const page = stack.push(Qt.createComponent("qrc:/qt/qml/Brakwell/qml/PageBase.qml"), {title: "Extra"});
            verify(page);
            compare(page.stack, stack);
            compare(page.color, Style.background);
            stack.pop(null, StackView.Immediate);
            compare(stack.depth, 1);
        }

        function test_firstRunShowsCollapsedSections() {
            let lastY = -1;
            for (const section of sections) {
                const title = sectionTitle(section);
                compare(title.text, "\u25B6", section.header);
                const header = Pages.find(title.parent, section.header);
                verify(header && header.visible, section.header);
                const y = title.mapToItem(menu.item, 0, 0).y;
                verify(y > lastY, section.header + " below the one before");
                lastY = y;
                verify(!control(section.body).visible, section.body);
            }
            verify(control("Browse...").visible);
        }

        function test_toggleWritesTheMenuPane_data() {
            return sections.map(section => Object.assign({tag: section.header}, section));
        }

        function test_toggleWritesTheMenuPane(data) {
            const title = sectionTitle(data);
            mouseClick(title);
            verify(MenuPane[data.flag]);
            compare(Shell.storedSetting("menu_pane/" + data.key), true);
            compare(title.text, "\u25BC");
            tryVerify(() => control(data.body).visible, 1000, data.body);
            // The other sections stay as they were.
            for (const other of sections.filter(section => section.flag !== data.flag))
                verify(!MenuPane[other.flag], other.flag);
            // A second click within the double-click interval would be a double click, which the
            // button takes as one click.
            wait(Qt.styleHints.mouseDoubleClickInterval + 50);
            mouseClick(title);
            verify(!MenuPane[data.flag]);
            compare(Shell.storedSetting("menu_pane/" + data.key), false);
            verify(!control(data.body).visible);
        }

        function test_systemMouseSliders() {
            expand(sections[4]);
            // Zoom speeds are whole numbers, halves rounding up.
            Pages.typeInto(testCase, control("Zoom Speed"), "12.5");
            tryCompare(Scene, "zoomAmount", 13, 1500);
            compare(Number(Shell.storedSetting("scene/zoom_amount")), 13);
            Pages.typeInto(testCase, control("Zoom Speed"), "12.49");
            tryCompare(Scene, "zoomAmount", 12, 1500);
            // The sensitivity is taken as delivered; only its field rounds.
            const sensitivity = control("Sensitivity");
            const field = Pages.typeInto(testCase, sensitivity, "3.7");
            tryVerify(() => Math.abs(Scene.mouseSensitivity - 3.7) < 1e-6, 1500);
            verify(Math.abs(Number(Shell.storedSetting("scene/mouse_sensitivity")) - 3.7) < 1e-6);
            compare(field.text, "4");
        }

        function test_pagesFollowIsModel() {
            const cursorPage = control("3D Cursor Properties");
            for (const isModel of [false, true]) {
                Shell.setAsset(Scene, isModel, false);
                compare(cursorPage.enabled, isModel, "cursor page");
                compare(control("Zoom Speed").enabled, isModel, "system mouse");
                compare(control("Sensitivity").enabled, isModel, "system mouse");
                compare(control("Fit Scene").enabled, isModel, "camera page");
                compare(control("Zero Plane").enabled, isModel, "analysis page");
                // The picture controls act whatever is shown.
                verify(control("Gain:").enabled);
            }
        }

        function test_scrollBars_data() {
            return [{tag: "initial width", width: 360}, {tag: "narrow dock", width: 200}];
        }

        function test_scrollBars(data) {
            menu.item.width = data.width;
            waitForRendering(menu.item);
            // The sections' column is 10 narrower than the root page.
            compare(sectionTitle(sections[0]).parent.parent.parent.width, data.width - 10);
            const view = scrollView();
            verify(view);
            const vertical = scrollBar(view, Qt.Vertical);
            const horizontal = scrollBar(view, Qt.Horizontal);
            compare(vertical.policy, ScrollBar.AlwaysOn);
            verify(vertical.interactive);
            verify(vertical.visible);
            compare(horizontal.policy, ScrollBar.AlwaysOff);
            verify(!horizontal.interactive);
            verify(!horizontal.visible);
        }

        function test_browsing() {
            mouseClick(control("Browse..."));
            compare(dialogSpy.count, 1);
            Shell.setBrowsing(Scene, Shell.mediaTree(), "");
            const files = findChild(menu.item, "filesList");
            verify(files);
            // The lists fill asynchronously, and the file list has no model until the root's
            // listing is in: wait for the root's own entries.
            tryVerify(() => fileRowText(files, 1) === "2 = c.Png" && files.count === 5, 5000);
            Scene.selectItem(1);
            compare(openSpy.count, 1);
            const opened = openSpy.signalArguments[0][0];
            verify(opened.toString().endsWith("/c.Png"), opened);
            // The shell opens it and reports it open: the browser highlights it.
            Shell.setBrowsing(Scene, Shell.mediaTree(), opened);
            tryCompare(files, "currentIndex", 1);
        }

        function fileRowText(files, index) {
            const row = files.itemAtIndex(index);
            return row ? row.text : "";
        }

        // A page too short for the browser's boxes: the file box shrinks to the page, so that the
        // list scrolled to its end shows its last row whole, and a click on it opens that file.
        function test_shortPageShowsEveryFileRow() {
            menu.item.height = 420;
            Shell.setBrowsing(Scene, Shell.crowdedTree(), "");
            const files = findChild(menu.item, "filesList");
            verify(files);
            tryVerify(() => fileRowText(files, 0) === "1 = picture 01.jpg" && files.count === 14, 5000);
            mouseWheel(files, files.width / 2, files.height / 2, 0, -120 * 10);
            tryVerify(() => files.atYEnd && !files.moving, 5000);
            const last = files.itemAtIndex(13);
            verify(last);
            const inList = last.mapToItem(files, 0, 0).y;
            verify(inList >= 0 && inList + last.height <= files.height, "row at " + inList + " in a list " + files.height + " high");
            const stack = menu.item.children[0];
            const inPage = last.mapToItem(stack, 0, 0).y;
            verify(inPage + last.height <= stack.height, "row at " + inPage + " on a page " + stack.height + " high");
            mouseClick(last);
            compare(openSpy.count, 1);
            compare(Shell.localPath(openSpy.signalArguments[0][0]), Shell.localPath(Shell.crowdedTree()) + "/picture 14.jpg");
        }

        function test_logos_data() {
            return [{tag: "maker", logo: "makerLogo", site: "makerSite"}, {tag: "customer", logo: "customerLogo", site: "customerSite"}];
        }

        function test_logos(data) {
            const cell = findChild(menu.item, data.logo);
            const logos = cell.parent.parent;
            const before = Shell.openedUrls().length;
            mouseClick(cell);
            const opened = Shell.openedUrls();
            compare(opened.length, before + 1);
            compare(opened[opened.length - 1], logos[data.site].toString());
            verify(logos.makerSite !== logos.customerSite);
            compare(dialogSpy.count, 0);
            compare(openSpy.count, 0);
            for (const section of sections)
                verify(!sectionTitle(section).isVisible, section.header);
        }
    }
}
