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
            fuzzyCompare(findChild(page, "progressBar").width, 12.34 / 60 * track.width, 1e-6);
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
