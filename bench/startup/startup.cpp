// Start-up cost of the real app beside a bare Qt Quick window showing one picture (the default
// banner), each started as a fresh process of this program, in turn, on Qt's offscreen platform
// with the software scene graph:
//   - resident memory (VmRSS) once the app shows its main menu at rest, and once the bare
//     window has shown its picture;
//   - the first frame: from starting the process to its window's first frame.
// Each figure is the median of the runs, printed beside the bare window's and the goal of at
// most 1.5 times it.
//
//   bench_startup [RUNS = 7]
#include <sys/wait.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QUrl>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "common/arguments.h"
#include "common/bench_app.h"
#include "common/process_clock.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr double kGoal = 1.5;

long residentKiB() {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);)
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stol(line.substr(6));
    return 0;
}

// The child's report to the parent on its standard output.
void report(const char* what, long value) {
    std::printf("%s %ld\n", what, value);
    std::fflush(stdout);
}

// Runs until done() or the time is up.
bool runUntil(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done() && clock.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return done();
}

void whenFirstFrame(QQuickWindow& window) {
    QObject::connect(
        &window, &QQuickWindow::frameSwapped, &window,
        [] {
            static bool told = false;
            if (!told) {
                told = true;
                report("frame", 0);
            }
        },
        Qt::DirectConnection);
}

int appChild(int argc, char** argv) {
    miraty::bench::preferQuietOffscreen();
    QGuiApplication application(argc, argv);
    miraty::platform::qt::prepareQtEnvironment();
    const fs::path work =
        fs::temp_directory_path() / ("miraty-bench-startup-" + std::to_string(::getpid()));
    int status = 0;
    {
        miraty::app::App app(miraty::bench::appOnOwnStorage(work, MIRATY_SHARE_DIR));
        whenFirstFrame(*app.runtime().stage().window());
        app.start();
        auto& loop = app.runtime().loop();
        if (runUntil(
                [&] {
                    return app.runtime().stage().currentLabel() == "maina" &&
                           !loop.displayUpdatesWanted();
                },
                30000)) {
            miraty::bench::runFor(500);
            report("rss", residentKiB());
        } else {
            status = 1;
        }
    }
    std::error_code ignored;
    fs::remove_all(work, ignored);
    return status;
}

int bareChild(int argc, char** argv) {
    miraty::bench::preferQuietOffscreen();
    QGuiApplication application(argc, argv);
    miraty::platform::qt::prepareQtEnvironment();
    QQmlEngine engine;
    QQuickWindow window;
    whenFirstFrame(window);
    QQmlComponent component(&engine);
    const QString picture =
        QUrl::fromLocalFile(QString(MIRATY_SHARE_DIR) + "/banner/default.jpg").toString();
    component.setData(
        ("import QtQuick\nImage { width: 1280; height: 720; source: \"" + picture + "\" }")
            .toUtf8(),
        QUrl());
    auto* image = qobject_cast<QQuickItem*>(component.create());
    if (!image)
        return 1;
    image->setParentItem(window.contentItem());
    window.resize(1280, 720);
    window.show();
    if (!runUntil([&] { return image->property("status").toInt() == 1; }, 10000))
        return 1;
    miraty::bench::runFor(500);
    report("rss", residentKiB());
    delete image;
    return 0;
}

struct Run {
    double firstFrameMs = 0;
    long rssKiB = 0;
    bool ok = false;
};

// One fresh process of this program in the mode: its first frame (from the fork) and memory.
Run runChild(const char* self, const char* mode) {
    int out[2];
    if (::pipe(out) != 0)
        return {};
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        ::close(out[0]);
        ::close(out[1]);
        ::execl(self, self, mode, static_cast<char*>(nullptr));
        std::_Exit(127);
    }
    ::close(out[1]);
    Run run;
    FILE* in = ::fdopen(out[0], "r");
    char word[32];
    long value = 0;
    bool framed = false;
    while (in && std::fscanf(in, "%31s %ld", word, &value) == 2) {
        const std::string w = word;
        if (w == "frame" && !framed) {
            framed = true;
            run.firstFrameMs =
                std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        } else if (w == "rss") {
            run.rssKiB = value;
        }
    }
    if (in)
        std::fclose(in);
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.ok = framed && run.rssKiB > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::string(argv[1]) == "--app-child")
        return appChild(argc, argv);
    if (argc == 2 && std::string(argv[1]) == "--bare-child")
        return bareChild(argc, argv);
    int runs = 7;
    using miraty::tools::Arguments;
    if (auto exit = Arguments("bench_startup",
                              "the app's start-up memory and first frame beside a bare window")
                        .positional("RUNS", "runs of each (default 7)", runs, 1, 100,
                                    Arguments::Need::Optional)
                        .parseOrExit(argc, argv)) {
        return *exit;
    }
    std::vector<double> appFrame, bareFrame, appRss, bareRss;
    for (int i = 0; i < runs; ++i) {
        // In turn, so a busy moment of the machine falls on both alike.
        for (const bool app : {true, false}) {
            const Run run = runChild(argv[0], app ? "--app-child" : "--bare-child");
            if (!run.ok) {
                std::printf("a %s run failed\n", app ? "app" : "bare window");
                return 1;
            }
            (app ? appFrame : bareFrame).push_back(run.firstFrameMs);
            (app ? appRss : bareRss).push_back(run.rssKiB / 1024.0);
        }
    }
    const auto line = [](const char* what, const char* unit, double app, double bare) {
        const double ratio = bare > 0 ? app / bare : 0;
        std::printf("%-34s app %7.1f %s, bare window %7.1f %s: %.2fx (goal <= %.1fx) %s\n", what,
                    app, unit, bare, unit, ratio, kGoal, ratio <= kGoal ? "ok" : "MISSED");
    };
    std::printf("start-up, median of %d fresh processes each (offscreen, software scene graph)\n",
                runs);
    line("resident memory at the main menu", "MiB", median(appRss), median(bareRss));
    line("first frame from process start", "ms", median(appFrame), median(bareFrame));
    return 0;
}
