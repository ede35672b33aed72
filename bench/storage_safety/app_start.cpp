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
#include "platform/qt/instance_beacon.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/qt_stage.h"
#include "platform/storage_lock.h"

namespace fs = std::filesystem;

namespace miraty::bench {

namespace {

constexpr int kStartLimitMs = 30000;

Timing summary(std::vector<double> ms) {
    if (ms.empty())
        return {-1, -1};
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

double oneInTreeStart(const std::string& self, const std::string& mode, const std::string& storage,
                      const std::string& install) {
    QProcess child;
    child.start(QString::fromStdString(self),
                {kStartChild, QString::fromStdString(mode), QString::fromStdString(storage),
                 QString::fromStdString(install)});
    if (!child.waitForFinished(kStartLimitMs) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return -1;
    }
    return child.readAllStandardOutput().trimmed().toDouble();
}

// Milliseconds from the program's start to a "*-maina.png" in shots; -1 past the limit.
double oneProgramStart(const Program& program, const std::string& shots) {
    fs::remove_all(shots);
    fs::create_directories(shots);
    const int watch = inotify_init1(IN_NONBLOCK);
    inotify_add_watch(watch, shots.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO);
    QProcess app;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("QT_LOGGING_RULES", "miraty.*=false");
    env.insert("MIRATY_STORAGE_DIR", QString::fromStdString(program.storage));
    env.insert("MIRATY_INSTALL_DIR", QString::fromStdString(program.install));
    env.insert("MIRATY_SCREENSHOT_DIR", QString::fromStdString(shots));
    app.setProcessEnvironment(env);
    app.setStandardOutputFile(QProcess::nullDevice());
    app.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    app.start(QString::fromStdString(program.path), {});
    double ms = -1;
    alignas(inotify_event) char buffer[4096];
    while (ms < 0 && clock.elapsed() < kStartLimitMs) {
        pollfd ready{watch, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0)
            continue;
        const ssize_t n = ::read(watch, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            const std::string name = event->len ? event->name : "";
            if (name.size() > 10 && name.ends_with("-maina.png"))
                ms = clock.nsecsElapsed() / 1e6;
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        }
    }
    ::close(watch);
    app.terminate();
    if (!app.waitForFinished(5000)) {
        app.kill();
        app.waitForFinished();
    }
    return ms;
}

}  // namespace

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
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    platform::qt::prepareQtEnvironment();
    // As the app's own entry point does, before anything in the storage is touched.
    std::optional<platform::StorageLock> lock;
    std::optional<platform::qt::InstanceBeacon> beacon;
    if (withLock) {
        lock.emplace(storage);
        if (lock->heldByAnother())
            return 3;
        beacon.emplace(storage);
    }
    app::App app(std::move(options));
    double ms = -1;
    QObject::connect(app.runtime().stage().window(), &QQuickWindow::frameSwapped, [&] {
        if (ms < 0 && app.runtime().stage().currentLabel() == "maina") {
            ms = clock.nsecsElapsed() / 1e6;
            QCoreApplication::quit();
        }
    });
    app.start();
    QTimer::singleShot(kStartLimitMs, &application, &QCoreApplication::quit);
    application.exec();
    std::printf("%.3f\n", ms);
    return ms < 0 ? 1 : 0;
}

SideBySide timeInTreeStarts(const std::string& self, const std::string& storage,
                            const std::string& install, int runs) {
    oneInTreeStart(self, "with", storage, install);
    oneInTreeStart(self, "plain", storage, install);
    std::vector<double> with, plain;
    for (int r = 0; r < runs; ++r) {
        for (const bool locked : {r % 2 == 0, r % 2 != 0}) {
            const double ms = oneInTreeStart(self, locked ? "with" : "plain", storage, install);
            if (ms >= 0)
                (locked ? with : plain).push_back(ms);
        }
    }
    return {summary(with), summary(plain)};
}

SideBySide timeProgramStarts(const Program& first, const Program& second, int runs) {
    const std::string shots = (fs::path(first.storage).parent_path() / "shots").string();
    oneProgramStart(first, shots);
    oneProgramStart(second, shots);
    std::vector<double> a, b;
    for (int r = 0; r < runs; ++r) {
        for (const bool firstOne : {r % 2 == 0, r % 2 != 0}) {
            const double ms = oneProgramStart(firstOne ? first : second, shots);
            if (ms >= 0)
                (firstOne ? a : b).push_back(ms);
        }
    }
    return {summary(a), summary(b)};
}

}  // namespace miraty::bench
