// The side menu's Qt Quick renderer on this machine: Vulkan (the program's choice, on lavapipe
// here) against Qt Quick's software renderer and the OpenGL one (llvmpipe here), side by side in
// one run. Qt Quick's graphics API is chosen once per process, so each backend draws the real
// side menu in a child process of its own, three times each; the program prints the medians and
// the ratios to Vulkan. Per frame, a slider value changes (as while dragging) and the menu is
// drawn and shown.
//
// The software renderer has no shader effects: the Material style's raised controls (buttons,
// combo boxes, drop-down lists), whose backgrounds it draws through an elevation effect, lose
// their backgrounds there, so its figures are for a menu that draws less.
//
//   xvfb-run -a -s "-screen 0 1280x1200x24" build/bench/SideMenu/SideMenuRendererBench

#include <app/SideMenu.h>

#include <qml/Brakwell/CameraController.h>

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QQuickWidget>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QSettings>
#include <QTemporaryDir>
#include <QWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <string>
#include <vector>

Q_IMPORT_QML_PLUGIN(BrakwellPlugin)

namespace {

constexpr int warmUpFrames = 30;
constexpr int measuredFrames = 300;
constexpr int runsPerBackend = 3;

// A field of /proc/self/status in MiB ("VmRSS", "VmHWM").
double statusMiB(const char* field)
{
    QFile status("/proc/self/status");
    if (!status.open(QIODevice::ReadOnly))
        return 0.0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(std::strlen(field)) + 1).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0.0;
}

double processCpuMs()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// One backend in this process: prints "api cpu_ms wall_ms rss_growth_mib peak_mib", the memory
// being what the menu added to the process.
int drawMenu(int argc, char** argv, const char* backend)
{
    if (std::strcmp(backend, "software") == 0)
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    else
        qputenv("QSG_RHI_BACKEND", backend);
    QApplication app(argc, argv);
    QTemporaryDir settingsDir;
    QCoreApplication::setOrganizationName("Norvane");
    QCoreApplication::setApplicationName("Vistrel_Presenter");
    QSettings::setDefaultFormat(QSettings::IniFormat);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settingsDir.path());
    QSettings().setValue("menu_pane/camera_visible", true);

    const double rssBefore = statusMiB("VmRSS:");
    tvk::qt::SideMenu menu(nullptr);
    menu.resize(370, 1100);
    menu.show();
    QQuickWindow* scene = menu.quickWidget()->quickWindow();
    int frames = 0;
    QObject::connect(scene, &QQuickWindow::afterRendering, [&] { ++frames; });
    CameraController* camera = menu.cameraController();

    // One change of a slider's value, drawn and put on the screen.
    int step = 0;
    const auto frame = [&] {
        const int before = frames;
        camera->setPopOut(float(step++ % 100 - 50));
        QElapsedTimer waited;
        waited.start();
        while (frames == before && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QCoreApplication::processEvents();
        return frames != before;
    };
    for (int i = 0; i < warmUpFrames; ++i) {
        if (!frame()) {
            std::fprintf(stderr, "the menu drew no frame\n");
            return 1;
        }
    }
    const double cpuStart = processCpuMs();
    QElapsedTimer wall;
    wall.start();
    for (int i = 0; i < measuredFrames; ++i)
        frame();
    const double wallMs = double(wall.nsecsElapsed()) / 1e6 / measuredFrames;
    const double cpuMs = (processCpuMs() - cpuStart) / measuredFrames;

    const QSGRendererInterface::GraphicsApi api = scene->rendererInterface()->graphicsApi();
    const char* drew = api == QSGRendererInterface::Software ? "software"
                       : api == QSGRendererInterface::OpenGL ? "opengl"
                       : api == QSGRendererInterface::Vulkan ? "vulkan"
                                                             : "other";
    std::printf("%s %.3f %.3f %.1f %.1f\n", drew, cpuMs, wallMs, statusMiB("VmRSS:") - rssBefore,
                statusMiB("VmHWM:"));
    return 0;
}

struct Measure
{
    std::vector<double> cpuMs, wallMs, rssGrowthMiB, peakMiB;
};

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--draw") == 0)
        return drawMenu(argc, argv, argv[2]);

    QCoreApplication app(argc, argv);
    std::map<std::string, Measure> measures;
    for (int run = 0; run < runsPerBackend; ++run) {
        for (const char* backend : {"vulkan", "software", "opengl"}) {
            QProcess child;
            child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
            child.start(QCoreApplication::applicationFilePath(), {"--draw", backend});
            child.waitForFinished(300000);
            const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
            if (child.exitCode() != 0 || fields.size() != 5 || fields[0] != backend) {
                std::fprintf(stderr, "the %s run failed (it drew with %s)\n", backend,
                             fields.isEmpty() ? "nothing" : fields[0].constData());
                return 1;
            }
            Measure& measure = measures[backend];
            measure.cpuMs.push_back(fields[1].toDouble());
            measure.wallMs.push_back(fields[2].toDouble());
            measure.rssGrowthMiB.push_back(fields[3].toDouble());
            measure.peakMiB.push_back(fields[4].toDouble());
        }
    }

    std::printf("side menu, %d frames, medians of %d runs\n", measuredFrames, runsPerBackend);
    std::printf("%-9s %14s %15s %18s %14s\n", "backend", "cpu ms/frame", "wall ms/frame", "menu memory MiB",
                "peak RSS MiB");
    for (const char* backend : {"vulkan", "software", "opengl"}) {
        const Measure& m = measures[backend];
        std::printf("%-9s %14.2f %15.2f %18.1f %14.1f\n", backend, median(m.cpuMs), median(m.wallMs),
                    median(m.rssGrowthMiB), median(m.peakMiB));
    }
    const Measure& v = measures["vulkan"];
    for (const char* backend : {"software", "opengl"}) {
        const Measure& m = measures[backend];
        std::printf("%s / vulkan: cpu %.2fx, wall %.2fx, menu memory %.2fx, peak RSS %.2fx\n", backend,
                    median(m.cpuMs) / median(v.cpuMs), median(m.wallMs) / median(v.wallMs),
                    median(m.rssGrowthMiB) / median(v.rssGrowthMiB), median(m.peakMiB) / median(v.peakMiB));
    }
    return 0;
}
