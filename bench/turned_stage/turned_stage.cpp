// What the turned stage costs: the real app full screen on Qt's software renderer (the renderer
// of a device without a GPU, where a turn costs most), each screen drawn as a whole frame
// (grabWindow draws the window's scene into a picture) on a 1080 x 2340 phone held upright,
// the stage turned a quarter turn, beside the same phone held sideways (2340 x 1080, the plain
// letterbox at the same scale and as many pixels). Prints the median frame time of each screen
// on both and their ratio (goal: at most 1.2x the sideways frame). Under a virtual X server
// with QT_QPA_PLATFORM=xcb it measures the OpenGL scene graph (Mesa's llvmpipe) the same way.
//
//   bench_turned_stage [frames per screen = 40]
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "common/arguments.h"
#include "common/bench_app.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"

namespace fs = std::filesystem;

namespace {

// The screens measured: the main menu, a hub, a report page, the report card overview.
const char* const kScreens[] = {"maina", "p1_1", "k_olum", "karnameh"};

// Median milliseconds of drawing the window whole, frames times.
double medianFrameMs(QQuickWindow& window, int frames) {
    std::vector<double> times;
    // A new opacity of the whole stage makes the renderer draw all of it again, not only what
    // changed: the same work for either shape.
    QQuickItem* stageRoot = window.contentItem()->findChild<QQuickItem*>("stage");
    for (int i = 0; i < frames; ++i) {
        stageRoot->setOpacity(i % 2 ? 0.999 : 0.998);
        QElapsedTimer clock;
        clock.start();
        const QImage picture = window.grabWindow();
        times.push_back(static_cast<double>(clock.nsecsElapsed()) / 1e6);
        if (picture.isNull())
            return -1;
    }
    stageRoot->setOpacity(1);
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    int frames = 40;
    if (const auto exit = Arguments("bench_turned_stage",
                                    "Whole frames of the turned stage beside the plain one.")
                              .positional("FRAMES", "frames per screen and shape (default 40)",
                                          frames, 1, 10000, Arguments::Need::Optional)
                              .parseOrExit(argc, argv)) {
        return *exit;
    }
    miraty::bench::preferQuietOffscreen();
    QGuiApplication application(argc, argv);

    const fs::path work =
        fs::temp_directory_path() /
        ("miraty-bench-turned-" + std::to_string(QCoreApplication::applicationPid()));
    miraty::app::AppOptions options = miraty::bench::appOnOwnStorage(work, MIRATY_SHARE_DIR);
    options.manualClock = true;
    options.screenMode = miraty::platform::ScreenMode::FullScreen;
    miraty::app::App app(std::move(options));
    app.start();
    auto& stage = app.runtime().stage();
    auto& loop = app.runtime().loop();
    QQuickWindow& window = *stage.window();
    // The offscreen platform keeps a full-screen window at its one screen's size: the window
    // takes each shape as a plain window, the stage laid out as full screen.
    window.setWindowState(Qt::WindowNoState);

    bool ok = true;
    std::printf("%-10s %12s %12s %7s\n", "screen", "sideways ms", "upright ms", "ratio");
    for (const char* screen : kScreens) {
        double ms[2] = {0, 0};
        for (int upright = 0; upright < 2; ++upright) {
            const QSize size = upright ? QSize(1080, 2340) : QSize(2340, 1080);
            window.resize(size);
            QElapsedTimer waited;
            waited.start();
            do
                QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            while ((window.size() != size || stage.turned() != static_cast<bool>(upright)) &&
                   waited.elapsed() < 5000);
            stage.gotoAndStop(screen);
            for (int i = 0; i < 3; ++i)
                loop.displayUpdate();
            if (stage.turned() != static_cast<bool>(upright)) {
                std::printf("%s: the stage is %sturned\n", screen, upright ? "not " : "");
                return 1;
            }
            ms[upright] = medianFrameMs(window, frames);
        }
        const double ratio = ms[1] / ms[0];
        const bool met = ms[0] > 0 && ms[1] > 0 && ratio <= 1.2;
        ok = ok && met;
        std::printf("%-10s %12.2f %12.2f %6.2fx %s\n", screen, ms[0], ms[1], ratio,
                    met ? "ok" : "MISSED");
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return ok ? 0 : 1;
}
