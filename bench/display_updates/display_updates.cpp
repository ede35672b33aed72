// The display updates of the whole app on the real clock and Qt's software renderer.
//
// Idle: the app's CPU time (all its threads, from getrusage) over a still main menu, against
// the goal of 0.1 % of one core, beside a bare Qt Quick window left alone for as long (the
// least any Qt Quick app costs). Rate: the carousel easing (a swipe every half second) and then
// a playing lesson movie, each for a stretch of real time: updates per second against the
// display rate of 60, the time each update takes (p50, p99) and the dropped updates (gaps of
// more than 1.5 periods between two updates, each counting the periods it skipped).
//
//   bench_display_updates [idle seconds = 20] [rate seconds = 10]
#include <sys/resource.h>

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/app.h"
#include "common/arguments.h"
#include "common/bench_app.h"
#include "common/process_clock.h"
#include "lessons/player.h"
#include "lessons/player_session.h"
#include "platform/files.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"
#include "shell/carousel_position.h"
#include "shell/main_menu.h"
#include "shell/navigation.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kMovie = "orvane/miraty/olum/f2/o_f2_a1";

using miraty::bench::cpuSeconds;
using miraty::bench::runFor;

// Runs the event loop until done() holds, looking every 50 ms; false after timeoutMs.
template <class Done>
bool runUntil(Done done, int timeoutMs) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        runFor(50);
    }
    return true;
}

// CPU share of one core while the event loop runs for seconds.
double idleShare(int seconds) {
    const double before = cpuSeconds();
    runFor(seconds * 1000);
    return (cpuSeconds() - before) / seconds;
}

struct UpdateLog {
    std::vector<std::int64_t> starts, durations;
    void record(std::int64_t start, std::int64_t end) {
        starts.push_back(start);
        durations.push_back(end - start);
    }
};

double percentileMs(std::vector<std::int64_t> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const auto at = static_cast<std::size_t>(std::ceil(p * static_cast<double>(values.size()))) - 1;
    return values[std::min(at, values.size() - 1)] / 1e6;
}

// Prints one line of rate figures; true when they meet the goals.
bool report(const char* what, const UpdateLog& log) {
    const double period = 1e9 / miraty::platform::kDisplayRate;
    if (log.starts.size() < 2) {
        std::printf("%-8s no display updates ran\n", what);
        return false;
    }
    const double span = static_cast<double>(log.starts.back() - log.starts.front());
    const double rate = static_cast<double>(log.starts.size() - 1) * 1e9 / span;
    long long dropped = 0;
    for (std::size_t i = 1; i < log.starts.size(); ++i) {
        const double gap = static_cast<double>(log.starts[i] - log.starts[i - 1]);
        if (gap > 1.5 * period)
            dropped += std::lround(gap / period) - 1;
    }
    const bool ok = std::abs(rate - miraty::platform::kDisplayRate) <= 0.5 && dropped == 0;
    std::printf(
        "%-8s %zu updates in %.2f s: %.2f updates/s (goal 60.0 +- 0.5), per update p50 %.3f ms, "
        "p99 %.3f ms, dropped %lld (goal 0) %s\n",
        what, log.starts.size(), span / 1e9, rate, percentileMs(log.durations, 0.5),
        percentileMs(log.durations, 0.99), dropped, ok ? "ok" : "MISSED");
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    int idleSeconds = 20;
    int rateSeconds = 10;
    if (const auto exit =
            Arguments("bench_display_updates",
                      "The display updates of the app on the software renderer.")
                .positional("IDLE_SECONDS", "seconds of the still main menu (default 20)",
                            idleSeconds, 1, 3600, Arguments::Need::Optional)
                .positional("RATE_SECONDS", "seconds of each rate measure (default 10)",
                            rateSeconds, 1, 3600, Arguments::Need::Optional)
                .parseOrExit(argc, argv)) {
        return *exit;
    }
    miraty::bench::preferQuietOffscreen();
    QGuiApplication application(argc, argv);
    miraty::platform::qt::prepareQtEnvironment();  // the app's renderer

    // The least a Qt Quick app costs: a bare window, left alone.
    double bare = 0;
    {
        QQuickWindow window;
        window.resize(1280, 720);
        window.show();
        runFor(1000);
        bare = idleShare(idleSeconds);
    }

    // Storage with both shared packs in place and a lesson movie, and no servers: the main
    // menu opens with the gate open and nothing to fetch.
    const fs::path work =
        fs::temp_directory_path() /
        ("miraty-bench-display-" + std::to_string(QCoreApplication::applicationPid()));
    miraty::app::App app(miraty::bench::appOnOwnStorage(work, MIRATY_SHARE_DIR));
    const std::string movie = kMovie + app.deployment().movieExtension;
    const auto movieBytes =
        miraty::platform::Files::read(std::string(MIRATY_SAMPLE_MOVIES_DIR) + "/olum/f2/o_f2_a1" +
                                      app.deployment().movieExtension);
    auto& loop = app.runtime().loop();
    app.start();
    const bool still = runUntil(
        [&] {
            return app.runtime().stage().currentLabel() == "maina" && !loop.displayUpdatesWanted();
        },
        20000);
    if (!still) {
        std::printf("the main menu did not come to rest\n");
        return 1;
    }
    runFor(1000);
    const std::int64_t updatesBefore = loop.updatesRun();
    const double share = idleShare(idleSeconds);
    const bool idleOk = share <= 0.001;
    std::printf(
        "idle     still main menu for %d s: %.3f %% of a core, %lld display updates (goal <= 0.1 "
        "%%) %s; a bare Qt Quick window: %.3f %%\n",
        idleSeconds, share * 100, static_cast<long long>(loop.updatesRun() - updatesBefore),
        idleOk ? "ok" : "MISSED", bare * 100);

    // The carousel easing: a swipe every half second, there and back along the planets.
    UpdateLog carousel;
    loop.setUpdateObserver([&](std::int64_t s, std::int64_t e) { carousel.record(s, e); });
    int direction = -1;
    QTimer swipes;
    QObject::connect(&swipes, &QTimer::timeout, [&] {
        const int index = app.carousel().index;
        if (index == static_cast<int>(app.catalogue().subjects().size()) - 1)
            direction = 1;
        if (index == 0)
            direction = -1;
        app.mainMenu().onSwipe(direction);
    });
    app.mainMenu().onSwipe(direction);
    swipes.start(500);
    runFor(rateSeconds * 1000);
    swipes.stop();
    loop.setUpdateObserver({});
    const bool carouselOk = report("carousel", carousel);

    // A lesson movie playing in the player, started again just before its end (so it never
    // stops and the updates never pause).
    bool movieOk = false;
    if (movieBytes && miraty::platform::Files::write((work / movie).string(), *movieBytes)) {
        app.mainMenu().takeDownCarousel();
        app.navigation().tarnsationfxto("p5_2");
        app.player().openLessonMovie(movie, "", true);
        auto& display = *app.session().loader;
        runUntil([&] { return display.loaded(); }, 10000);
        UpdateLog playing;
        loop.setUpdateObserver([&](std::int64_t s, std::int64_t e) {
            playing.record(s, e);
            if (display.currentFrame() >= display.totalFrames() - 1)
                display.gotoAndPlay(1);
        });
        runFor(rateSeconds * 1000);
        loop.setUpdateObserver({});
        movieOk = report("movie", playing);
    } else {
        std::printf("movie    no sample movie at %s\n", MIRATY_SAMPLE_MOVIES_DIR);
    }
    std::printf("display updates from %s\n",
                loop.usingFrameSignal() ? "the window's frame signal" : "the timer");
    fs::remove_all(work);
    return idleOk && carouselOk && movieOk ? 0 : 1;
}
