#include "storage_safety/hash_gaps.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTimer>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "app/app.h"
#include "common/bench_app.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"

namespace miraty::bench {

namespace {

constexpr int kLimitMs = 30000;
constexpr std::int64_t kWindowNs = 1000000000;  // each stretch looked at: a second

struct Update {
    std::int64_t startNs;
    bool menu;
    int jobs;
};

// The longest gap between the starts of updates from..to (indexes, to included), in ms.
double longestGap(const std::vector<Update>& updates, std::size_t from, std::size_t to) {
    std::int64_t gap = 0;
    for (std::size_t i = from + 1; i <= to && i < updates.size(); ++i)
        gap = std::max(gap, updates[i].startNs - updates[i - 1].startNs);
    return gap / 1e6;
}

// The first update at or after index from that starts ns after it.
std::size_t after(const std::vector<Update>& updates, std::size_t from, std::int64_t ns) {
    std::size_t i = from;
    while (i + 1 < updates.size() && updates[i].startNs - updates[from].startNs < ns)
        ++i;
    return i;
}

}  // namespace

int runHashChild(int argc, char** argv) {
    if (argc < 4)
        return 2;
    app::AppOptions options;
    options.dirs.appStorage = argv[2];
    options.dirs.install = argv[3];
    options.deployment = catalogue::Deployment{};
    preferQuietOffscreen();
    int qtArgc = 1;
    QGuiApplication application(qtArgc, argv);
    platform::qt::prepareQtEnvironment();
    app::App app(std::move(options));
    auto& loop = app.runtime().loop();
    auto& stage = app.runtime().stage();
    std::vector<Update> updates;
    updates.reserve(4096);
    loop.attachDisplayUpdate("bench-steady", [] {});  // always work: the updates never pause
    // The hash is the only background job here (both packs are in place): it is given at the
    // first main menu and runs while a job is counted (a hash shorter than an update is never
    // seen counted).
    std::size_t menu = 0, firstSeen = 0, lastSeen = 0;
    loop.setUpdateObserver([&](std::int64_t start, std::int64_t) {
        updates.push_back({start, stage.currentLabel() == "maina", loop.backgroundJobs()});
        const std::size_t last = updates.size() - 1;
        if (!menu && updates[last].menu)
            menu = last;
        if (menu && updates[last].jobs > 0) {
            firstSeen = firstSeen ? firstSeen : last;
            lastSeen = last;
        }
        if (menu && updates[last].jobs == 0 &&
            start - updates[std::max(menu, lastSeen)].startNs > 2 * kWindowNs)
            QCoreApplication::quit();
    });
    app.start();
    QTimer::singleShot(kLimitMs, &application, &QCoreApplication::quit);
    application.exec();
    loop.setUpdateObserver({});
    if (!menu || updates.back().jobs > 0) {
        std::printf("-1 -1 -1 -1\n");
        return 1;
    }
    // While hashing: from the last update before the job was counted to the first after it
    // ended (a hash shorter than an update: none). The menu's first second (the hash is given
    // in its first update; the gap before that update is the menu's own making) or until the
    // hash's end, whichever is later; and the still second after that.
    const std::size_t end = std::max(after(updates, menu, kWindowNs), lastSeen + 1);
    const double whileSeen = firstSeen ? longestGap(updates, firstSeen - 1, lastSeen + 1) : 0;
    const double hashMs =
        firstSeen ? (updates[lastSeen + 1].startNs - updates[firstSeen - 1].startNs) / 1e6 : 0;
    std::printf("%.3f %.3f %.3f %.3f\n", whileSeen, longestGap(updates, menu, end),
                longestGap(updates, end, after(updates, end, kWindowNs)), hashMs);
    return 0;
}

HashGaps measureHashGaps(const std::string& self, const std::string& storage,
                         const std::string& install) {
    QProcess child;
    child.start(QString::fromStdString(self),
                {kHashChild, QString::fromStdString(storage), QString::fromStdString(install)});
    HashGaps gaps;
    if (!child.waitForFinished(kLimitMs + 5000) || child.exitCode() != 0) {
        child.kill();
        child.waitForFinished();
        return gaps;
    }
    const QList<QByteArray> words = child.readAllStandardOutput().simplified().split(' ');
    if (words.size() == 4) {
        gaps.whileHashing = words[0].toDouble();
        gaps.menuFirstSecond = words[1].toDouble();
        gaps.after = words[2].toDouble();
        gaps.hashMs = words[3].toDouble();
    }
    return gaps;
}

}  // namespace miraty::bench
