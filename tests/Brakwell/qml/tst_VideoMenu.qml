import QtQuick
import QtTest
import QtQuick.Controls
import Brakwell
import "pages.js" as Pages

Item {
    id: top
    width: 400
    height: 500

    // As the main page places it.
    VideoMenu {
        id: page
        width: 380
        isModel: Scene.isModel
    }

    SignalSpy {
        id: seekAtSpy
        target: Video
        signalName: "seekAt"
    }

    SignalSpy {
        id: seekForwardSpy
        target: Video
        signalName: "seekForward"
    }

    SignalSpy {
        id: seekBackwardSpy
        target: Video
        signalName: "seekBackward"
    }

    TestCase {
        name: "VideoMenu"
        when: windowShown

        property var track

        function init() {
            // Off every control, and no tool tip left over the next target: after a click the
            // test's synthetic moves do not always end the hover, so the tip is closed here.
            mouseMove(top, top.width - 1, top.height - 1);
            ToolTip.toolTip.close();
            tryVerify(() => !ToolTip.toolTip.visible);
            Shell.setAsset(Scene, false, true);
            Shell.setPlayback(Video, true, 60, 0);
            Video.paused = false;
            Misc.sideBySide = false;
            Misc.topBottom = false;
            seekAtSpy.clear();
            seekForwardSpy.clear();
            seekBackwardSpy.clear();
            track = findChild(page, "progressTrack");
            waitForRendering(page);
        }

        function test_seekClickAtThreeQuarters() {
            mouseClick(track, track.width * 0.75, track.height / 2);
            compare(seekAtSpy.count, 1);
            fuzzyCompare(seekAtSpy.signalArguments[0][0], 45, 60 / track.width);
            // Just below the bar still counts, with its x.
            mouseClick(track, track.width * 0.5, track.height + 4);
            compare(seekAtSpy.count, 2);
            fuzzyCompare(seekAtSpy.signalArguments[1][0], 30, 60 / track.width);
        }

        function test_timeLabelAndProgress() {
            Shell.setPlayback(Video, true, 60, 12.34);
            compare(findChild(page, "durationLabel").text, "12.3 / 60.0");
            fuzzyCompare(page.progress, 12.34 / 60, 1e-9);
            compare(findChild(page, "progressBar").width, Math.round(12.34 / 60 * track.width));
            // The bar moves in whole pixels, and with every pixel the clip advances.
            const pixel = 60 / track.width;
            Shell.setPlayback(Video, true, 60, 30 + 0.2 * pixel);
            const bar = findChild(page, "progressBar").width;
            Shell.setPlayback(Video, true, 60, 30 + 0.3 * pixel);
            compare(findChild(page, "progressBar").width, bar);
            Shell.setPlayback(Video, true, 60, 30 + 1.2 * pixel);
            compare(findChild(page, "progressBar").width, bar + 1);
            Shell.setPlayback(Video, false, 60, 12.34);
            compare(page.progress, 0);
        }

        function test_zeroDurationHasNoProgressAndNoSeek() {
            Shell.setPlayback(Video, true, 0, 3);
            compare(page.progress, 0);
            compare(findChild(page, "progressBar").width, 0);
            mouseClick(track, track.width * 0.5, track.height / 2);
            compare(seekAtSpy.count, 0);
        }

        function test_playerButtons() {
            mouseClick(findChild(page, "pauseButton"));
            verify(Video.paused);
            compare(Pages.find(findChild(page, "pauseButton"), "\u25B6").text, "\u25B6");
            mouseClick(findChild(page, "pauseButton"));
            verify(!Video.paused);
            mouseClick(findChild(page, "seekForwardButton"));
            mouseClick(findChild(page, "seekBackButton"));
            compare(seekForwardSpy.count, 1);
            compare(seekBackwardSpy.count, 1);
        }

        // Where the button's picture differs from its face ("lightgray"), inside its round border.
        // The window is grabbed whole: grabImage places an item by its position in its parent.
        function inkOf(button) {
            waitForRendering(button);
            const image = grabImage(top);
            const origin = button.mapToItem(top, 0, 0);
            const left = Math.round(origin.x);
            const up = Math.round(origin.y);
            const channels = [(x, y) => image.red(x, y), (x, y) => image.green(x, y), (x, y) => image.blue(x, y)];
            const ink = (x, y) => channels.some(channel => Math.abs(channel(left + x, up + y) - 211) > 64);
            const radius = button.width / 2;
            const box = {left: button.width, right: -1, top: button.height, bottom: -1};
            for (let y = 0; y < button.height; ++y) {
                for (let x = 0; x < button.width; ++x) {
                    if (Math.hypot(x + 0.5 - radius, y + 0.5 - radius) > radius * 0.75 || !ink(x, y))
                        continue;
                    box.left = Math.min(box.left, x);
                    box.right = Math.max(box.right, x);
                    box.top = Math.min(box.top, y);
                    box.bottom = Math.max(box.bottom, y);
                }
            }
            return {ink: ink, box: box};
        }

        // The pause symbol while a video plays: two solid bars with the face between them from
        // top to bottom (an empty box, the sign of a missing glyph, has ink across its top), as
        // tall as the play symbol shown once it is paused.
        function test_pauseSymbolIsTwoBars() {
            const button = findChild(page, "pauseButton");
            const playing = inkOf(button);
            const box = playing.box;
            verify(box.bottom - box.top >= 6, "no symbol to see");
            const middle = Math.round((box.top + box.bottom) / 2);
            const runs = [];
            for (let x = box.left; x <= box.right; ++x) {
                if (playing.ink(x, middle) && (x === box.left || !playing.ink(x - 1, middle)))
                    runs.push({from: x, to: x});
                else if (playing.ink(x, middle))
                    runs[runs.length - 1].to = x;
            }
            compare(runs.length, 2, "inked stretches across the middle");
            for (const run of runs)
                verify(run.to - run.from >= 1, "a bar, not a line");
            const gap = Math.round((runs[0].to + runs[1].from) / 2);
            for (let y = box.top; y <= box.bottom; ++y)
                verify(!playing.ink(gap, y), "ink between the bars at row " + y);

            Video.paused = true;
            const play = inkOf(button).box;
            verify(play.bottom >= play.top, "the play symbol shows");
            fuzzyCompare(box.bottom - box.top, play.bottom - play.top, 2);
        }

        function test_playerOnlyForADecodingVideo_data() {
            return [
                {tag: "model", isModel: true, isVideo: false, decoding: false},
                {tag: "image", isModel: false, isVideo: false, decoding: false},
                {tag: "video not decoding", isModel: false, isVideo: true, decoding: false},
            ];
        }

        function test_playerOnlyForADecodingVideo(data) {
            Shell.setAsset(Scene, data.isModel, data.isVideo);
            Shell.setPlayback(Video, data.decoding, 60, 10);
            verify(!findChild(page, "player").enabled);
            mouseClick(findChild(page, "pauseButton"));
            mouseClick(track, track.width * 0.5, track.height / 2);
            verify(!Video.paused);
            compare(seekAtSpy.count, 0);
        }

        function test_stereoBoxesOnlyForPictures_data() {
            return [
                {tag: "model", isModel: true, isVideo: false, enabled: false},
                {tag: "image", isModel: false, isVideo: false, enabled: true},
                {tag: "video", isModel: false, isVideo: true, enabled: true},
            ];
        }

        function test_stereoBoxesOnlyForPictures(data) {
            Shell.setAsset(Scene, data.isModel, data.isVideo);
            for (const title of ["Side by Side", "Top / Bottom", "Stretch", "Switch Eyes for Asset"])
                compare(Pages.find(page, title).enabled, data.enabled, title);
        }

        function test_stereoBoxesWriteTheMiscController_data() {
            return [{tag: "stretch", title: "Stretch", property: "stretch"},
                    {tag: "flip eyes", title: "Switch Eyes for Asset", property: "flipEyesForAsset"}];
        }

        function test_stereoBoxesWriteTheMiscController(data) {
            Misc[data.property] = false;
            mouseClick(Pages.box(Pages.find(page, data.title)));
            verify(Misc[data.property]);
            mouseClick(Pages.box(Pages.find(page, data.title)));
            verify(!Misc[data.property]);
        }

        function test_sideBySideAndTopBottomExcludeEachOther() {
            const sideBySide = Pages.find(page, "Side by Side");
            const topBottom = Pages.find(page, "Top / Bottom");
            mouseClick(Pages.box(topBottom));
            verify(Misc.topBottom && topBottom.isChecked);
            mouseClick(Pages.box(sideBySide));
            verify(Misc.sideBySide && sideBySide.isChecked);
            verify(!Misc.topBottom && !topBottom.isChecked);
            mouseClick(Pages.box(topBottom));
            verify(!Misc.sideBySide && !sideBySide.isChecked);
            verify(Misc.topBottom && topBottom.isChecked);
        }
    }
}
