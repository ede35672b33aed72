/*
 * Times app starts, each in a process of its own, and reduces the samples to a median and a
 * maximum. On one route the bench program runs itself as a child that builds the app and prints
 * two numbers, which the parent parses from its output. On the other a whole app program runs
 * while inotify reports the screenshots it writes. A start that fails or runs out of time is left
 * out, so a summary may rest on fewer samples than were asked for.
 */
#include "storage_safety/app_start.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "app/app.h"
#include "common/bench_app.h"
#include "platform/qt/loop/instance_beacon.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/storage_lock.h"

namespace fs = std::filesystem;

namespace miraty::bench {

namespace {

constexpr int kStartLimitMs = 30000;

struct Start {
    double firstFrame = -1, menu = -1;
};

// Takes a copy because it sorts. With an even count the median is the upper of the two middle
// values: 4 samples give index 2. No samples at all give -1s, which the benchmark's check of
// median > 0 turns into a failure.
Timing summary(std::vector<double> ms) {
    if (ms.empty())
        return {-1, -1};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

// The two columns are sorted apart, so the median first frame and the median menu may come from
// different starts.
StartTimes summary(const std::vector<Start>& starts) {
    std::vector<double> first, menu;
    for (const Start& s : starts) {
        first.push_back(s.firstFrame);
        menu.push_back(s.menu);
    }
    return {summary(first), summary(menu)};
}

std::optional<Start> oneInTreeStart(const std::string& self, const std::string& mode,
                                    const std::string& storage, const std::string& install) {
    QProcess child;
    child.start(QString::fromStdString(self),
                {kStartChild, QString::fromStdString(mode), QString::fromStdString(storage),
                 QString::fromStdString(install)});
    // Besides a hang, this drops a child that was given too few words (2), found the lock held (3)
    // or never reached the menu (1). The wait after the kill lets the process end before its
    // QProcess is destroyed.
    if (!child.waitForFinished(kStartLimitMs) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return std::nullopt;
    }
    // simplified() drops the line end, so "12.345 80.100\n" splits into exactly two words; more
    // text on standard output changes the count and loses the start.
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() != 2)
        return std::nullopt;
    return Start{words[0].toDouble(), words[1].toDouble()};
}

// Milliseconds from the program's start to its first screenshot and to a "*-maina.png" in shots;
// nothing past the limit.
std::optional<Start> oneProgramStart(const Program& program, const std::string& shots) {
    fs::remove_all(shots);
    fs::create_directories(shots);
    const int watch = inotify_init1(IN_NONBLOCK);
    // Watched before the program starts, so an early screenshot can't be missed. The two events
    // cover a file closed after writing and one renamed into place, so the time taken is that of a
    // finished file.
    inotify_add_watch(watch, shots.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "miraty.*=false");
    env.insert("MIRATY_STORAGE_DIR", QString::fromStdString(program.storage));
    env.insert("MIRATY_INSTALL_DIR", QString::fromStdString(program.install));
    env.insert("MIRATY_SCREENSHOT_DIR", QString::fromStdString(shots));
    app.setProcessEnvironment(env);
    // Nothing reads the program's output during the poll loop; a pipe left unread could fill up
    // and stall it.
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    // Runs from before the launch, so creating the process counts too.
    clock.start();
    app.start(QString::fromStdString(program.path), {});
    Start start;
    // The events are read in place through a cast, so the buffer needs their alignment.
    alignas(inotify_event) char buffer[4096];
    while (start.menu < 0 && clock.elapsed() < kStartLimitMs) {
        pollfd ready{watch, POLLIN, 0};
        // A new file ends the wait at once; the 100 ms only make the loop look at the time limit
        // again when none comes.
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        // One read may bring several events, each a header followed by len bytes of name, hence
        // the uneven step. A failed read gives -1 and skips the loop.
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (start.firstFrame < 0 && name.ends_with(".png"))
                start.firstFrame = clock.nsecsElapsed() / 1e6;
            // The suffix is 10 characters long, so the name must have something before it. Such a
            // file also passes the test above: once menu is set, firstFrame is too.
            if (name.size() > 10 && name.ends_with("-maina.png"))
                start.menu = clock.nsecsElapsed() / 1e6;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished();
    }
    if (start.menu < 0)
        return std::nullopt;
    return start;
}

}  // namespace

// The exit code tells the parent how it went: 0 menu reached, 1 not reached in time, 2 too few
// arguments, 3 storage held by another process. The clock comes first so that setting up Qt, the
// lock and the app are all counted.
int runStartChild(int argc, char** argv) {
    QElapsedTimer clock;
    clock.start();
    if (argc < 5)
        return 2;
    const bool withLock = std::string(argv[2]) == "with";
    const std::string storage = argv[3];
    app::AppOptions options;
    options.dirs.install = argv[4];
    options.dirs.appStorage = storage;
    options.deployment = catalogue::Deployment{};
    preferQuietOffscreen();
    // Qt sees the program's name alone, not the child's own words. It keeps a reference to this
    // count, which must therefore outlive the application object.
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    platform::qt::prepareQtEnvironment();
    // As the app's own entry point does, before anything in the storage is touched.
    std::optional<platform::StorageLock> lock;
    // Declared after the lock and before the app, so the app is destroyed first, then the beacon,
    // and the lock is let go last. Both stay empty in plain mode.
    std::optional<platform::qt::InstanceBeacon> beacon;
    if (withLock) {
        lock.emplace(storage);
        if (lock->heldByAnother())
            return 3;
        beacon.emplace(storage);
    }
    app::App app(std::move(options));
    Start start;
    // Connected before app.start() so that the first frame is not missed.
    QObject::connect(app.runtime().stage().window(), &QQuickWindow::frameSwapped, [&] {
        if (start.firstFrame < 0)
            start.firstFrame = clock.nsecsElapsed() / 1e6;
        if (start.menu < 0 && app.runtime().stage().currentLabel() == "maina") {
            start.menu = clock.nsecsElapsed() / 1e6;
            QCoreApplication::quit();
        }
    });
    app.start();
    // If this fires first, menu is still -1 and the child returns 1.
    QTimer::singleShot(kStartLimitMs, &application, &QCoreApplication::quit);
    application.exec();
    std::printf("%.3f %.3f\n", start.firstFrame, start.menu);
    return start.menu < 0 ? 1 : 0;
}

SideBySide timeInTreeStarts(const std::string& self, const std::string& storage,
                            const std::string& install, int runs) {
    oneInTreeStart(self, "with", storage, install);
    oneInTreeStart(self, "plain", storage, install);
    std::vector<Start> with, plain;
    for (int r = 0; r < runs; ++r) {
        // The order flips each round: 3 runs go with, plain, plain, with, with, plain. A slow
        // drift of the machine then weighs on both sides alike.
        for (const bool locked : {r % 2 == 0, r % 2 != 0}) {
            if (const auto start =
                    oneInTreeStart(self, locked ? "with" : "plain", storage, install))
                (locked ? with : plain).push_back(*start);
        }
    }
    return {summary(with), summary(plain)};
}

SideBySide timeProgramStarts(const Program& first, const Program& second, int runs) {
    // Both programs share this directory, which works because starts never overlap and each one
    // empties it first. The storage path must not end in a slash, or its parent would be the
    // storage itself.
    const std::string shots = (fs::path(first.storage).parent_path() / "shots").string();
    oneProgramStart(first, shots);
    oneProgramStart(second, shots);
    std::vector<Start> a, b;
    for (int r = 0; r < runs; ++r) {
        for (const bool firstOne : {r % 2 == 0, r % 2 != 0}) {
            if (const auto start = oneProgramStart(firstOne ? first : second, shots))
                (firstOne ? a : b).push_back(*start);
        }
    }
    return {summary(a), summary(b)};
}

}  // namespace miraty::bench
