// Stereo video in the presenter's own window, as a user meets it: the program as it starts (main
// window at 1920x1080 with the side menu and its video page open, the render window presenting
// its swap chain to X, side-by-side display, the eyes as the device decides) opens a clip, plays
// it from start to end and reports the pictures it presented, the pictures its presentation clock
// dropped and its render loop's frame rate. mpv plays the same clip in a 1920x1080 window in the
// same run (its x11 output, which scales on the processor as a machine without a GPU must) and
// reports the pictures it showed. The run ends with the ratio of shown pictures per second.
//
// Clips, ten seconds each: 3840x1080 side by side at 60 a second, 1920x1080 side by side at 60,
// and 3840x2160 top/bottom at 30. Run it on an X display of 1920x1080 with a window manager:
//   xvfb-run -s "-screen 0 1920x1080x24" sh -c 'openbox & build/bench/PresenterVideo/PresenterVideoBench'
#include <app/LumoraGuiApplication.h>
#include <app/PresenterProgram.h>
#include <app/SideMenu.h>
#include <qml/Brakwell/MenuPaneController.h>
#include <qml/Brakwell/MiscController.h>
#include <qml/Brakwell/VideoController.h>
#include <renderer/lumora/FrameQueue.h>
#include <renderer/lumora/StereoRenderAlgorithm.h>
#include <renderer/lumora/VideoDecoder.h>
#include <renderer/lumora/VideoRenderer.h>
#include <tests/media/TestMedia.h>

#include <Lumora/gui/AspectEngine.h>

#include <QTemporaryDir>
#include <QUrl>
#include <QtQml/qqmlextensionplugin.h>

#include <benchmark/benchmark.h>
#include <spdlog/spdlog.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

namespace {

using Clock = std::chrono::steady_clock;

struct Clip
{
    const char* name;
    bool sideBySide;
    double picturesPerSecond;
};
const Clip clips[] = {{"sbs-3840x1080-60.mp4", true, 60.0},
                      {"sbs-1920x1080-60.mp4", true, 60.0},
                      {"tb-3840x2160-30.mp4", false, 30.0}};

// Shown pictures per second of each player, by clip.
std::map<std::string, double> presenterRates;
std::map<std::string, double> mpvRates;

double seconds(Clock::duration duration)
{
    return std::chrono::duration<double>(duration).count();
}

// The program, made once: its settings go to a folder of their own, not the user's.
class Program
{
public:
    Program()
    {
        qputenv("XDG_CONFIG_HOME", m_settings.path().toUtf8());
        qputenv("QSG_RHI_BACKEND", "vulkan");
        qputenv("QT_QPA_PLATFORM", "xcb");
        std::filesystem::current_path(OX_RUNTIME_DIR);
        spdlog::set_level(spdlog::level::err);
        m_app = std::make_unique<LumoraGuiApplication>(m_argc, m_argv);
        QCoreApplication::setOrganizationName(QStringLiteral("Norvane"));
        QCoreApplication::setApplicationName(QStringLiteral("Vistrel_Presenter"));
        try {
            m_program = std::make_unique<tvk::qt::PresenterProgram>();
        } catch (const std::exception& error) {
            m_error = error.what();
        }
    }

    tvk::qt::PresenterProgram* program() { return m_program.get(); }
    const std::string& error() const { return m_error; }

private:
    QTemporaryDir m_settings;
    int m_argc = 1;
    char m_name[32] = "PresenterVideoBench";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<LumoraGuiApplication> m_app;
    std::unique_ptr<tvk::qt::PresenterProgram> m_program;
    std::string m_error;
};

Program& program()
{
    static Program* made = new Program; // lives to the end of the process, as the program's do
    return *made;
}

bool playing(tvk::lumora::VideoRenderer& video)
{
    return (video.isDecoderRunning() && !video.decoder->hasReachedEnd()) ||
           video.decoder->frameQueue()->size(true) > 0;
}

void BM_PresenterPlays(benchmark::State& state)
{
    const Clip& clip = clips[state.range(0)];
    const std::string path = VistrelTestMedia::path(clip.name);
    Program& made = program();
    tvk::qt::PresenterProgram* presenter = made.program();
    if (!presenter) {
        state.SkipWithError(("the presenter did not start: " + made.error()).c_str());
        return;
    }
    tvk::qt::SideMenu* menu = presenter->mainWindow().sideMenu();
    auto* renderer = presenter->initializer().renderer();
    menu->menuPaneController()->setVideoVisible(true);

    for (auto _ : state) {
        presenter->initializer().openFile(QUrl::fromLocalFile(QString::fromStdString(path)));
        menu->miscController()->setSideBySide(clip.sideBySide);
        menu->miscController()->setTopBottom(!clip.sideBySide);
        menu->videoController()->setPaused(false);

        // Until the clip's video renderer has shown its first picture; then to the clip's end.
        const auto shownFirst = [&]() -> tvk::lumora::VideoRenderer* {
            auto* algorithm = renderer->algorithm();
            auto* video = algorithm ? algorithm->videoRenderer.get() : nullptr;
            return video && video->path.get() == path && video->picturesShown() > 0 ? video : nullptr;
        };
        tvk::lumora::VideoRenderer* video = nullptr;
        const auto opened = Clock::now();
        while (!(video = shownFirst()) && seconds(Clock::now() - opened) < 30.0)
            QCoreApplication::processEvents();
        if (!video) {
            state.SkipWithError("the clip showed no picture");
            return;
        }
        const auto start = Clock::now();
        auto lastFrame = renderer->engine().currentFrameStart();
        int64_t frames = 0;
        while (playing(*video) && seconds(Clock::now() - start) < 60.0) {
            QCoreApplication::processEvents();
            const auto frame = renderer->engine().currentFrameStart();
            if (frame != lastFrame) {
                lastFrame = frame;
                ++frames;
            }
        }
        const double played = seconds(Clock::now() - start);
        const double shown = double(video->picturesShown());
        state.SetIterationTime(played);
        state.counters["presented"] = shown;
        state.counters["dropped"] = double(video->picturesDropped());
        state.counters["loop_fps"] = double(frames) / played;
        state.counters["shown_per_s"] = shown / played;
        presenterRates[clip.name] = shown / played;
    }
}

// mpv's counts come from a script of its own, read when the clip ends.
const char* const mpvScript = R"(
local start, last = nil, {}
mp.register_event("playback-restart", function() if not start then start = mp.get_time() end end)
mp.add_periodic_timer(0.05, function()
  for _, p in ipairs({"decoder-frame-drop-count", "frame-drop-count", "estimated-frame-number"}) do
    local v = mp.get_property_number(p); if v then last[p] = v end
  end
end)
mp.register_event("end-file", function()
  io.stdout:write(string.format("counts %d %d %d %.6f\n", last["decoder-frame-drop-count"] or -1,
    last["frame-drop-count"] or -1, last["estimated-frame-number"] or -1, mp.get_time() - (start or mp.get_time())))
end)
)";

void BM_Mpv(benchmark::State& state)
{
    const Clip& clip = clips[state.range(0)];
    const std::string path = VistrelTestMedia::path(clip.name);
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / "vistrel-bench-mpv-counts.lua";
    std::ofstream(script) << mpvScript;
    const std::string command =
        "mpv --no-config --no-terminal --no-audio --vo=x11 --geometry=1920x1080+0+0 --script=" +
        script.string() + " '" + path + "' 2>/dev/null";
    for (auto _ : state) {
        FILE* output = popen(command.c_str(), "r");
        long decoderDrops = -1, outputDrops = -1, lastFrame = -1;
        double played = 0.0;
        char line[256];
        while (output && std::fgets(line, sizeof line, output))
            std::sscanf(line, "counts %ld %ld %ld %lf", &decoderDrops, &outputDrops, &lastFrame, &played);
        if (!output || pclose(output) != 0 || lastFrame < 0 || played <= 0.0) {
            state.SkipWithError("mpv did not play the clip");
            break;
        }
        const double shown = double(lastFrame + 1 - decoderDrops - outputDrops);
        state.SetIterationTime(played);
        state.counters["presented"] = shown;
        state.counters["dropped"] = double(decoderDrops + outputDrops);
        state.counters["shown_per_s"] = shown / played;
        mpvRates[clip.name] = shown / played;
    }
    std::filesystem::remove(script);
}

} // namespace

int main(int argc, char** argv)
{
    // Each clip by the presenter and then by mpv, before the next clip: this machine's speed drifts
    // within a minute, so the two sides of a ratio are measured as close together as they can be.
    for (int i = 0; i < int(std::size(clips)); ++i)
        for (const auto& [name, function] :
             {std::pair{"BM_PresenterPlays", &BM_PresenterPlays}, std::pair{"BM_Mpv", &BM_Mpv}})
            benchmark::RegisterBenchmark(name, function)
                ->ArgName("clip")
                ->Arg(i)
                ->UseManualTime()
                ->Unit(benchmark::kSecond)
                ->Iterations(1);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const Clip& clip : clips) {
        const auto ours = presenterRates.find(clip.name);
        const auto theirs = mpvRates.find(clip.name);
        if (ours != presenterRates.end() && theirs != mpvRates.end() && theirs->second > 0.0)
            std::printf("%s (%.0f a second): presenter %.1f, mpv %.1f shown pictures a second: %.2fx mpv\n",
                        clip.name, clip.picturesPerSecond, ours->second, theirs->second,
                        ours->second / theirs->second);
    }
    return 0;
}
