// What playing a movie costs the device, measured as the user pays it: the CPU time of the whole
// process (every thread, the window's rendering included) per frame the window shows, and the
// frames it shows per second, on the real clock with display updates at 60 per second.
//
//   player     the app's movie player: the movie in a movie host process of the app's own
//              program, which draws each changed frame straight into memory shared with the
//              window's process; the hosted movie view shows that memory (CPU of both
//              processes counted)
//   inprocess  the app's earlier player: the movie in its own sandboxed engine and scene inside
//              the window's process, drawn into a picture on each changed frame
//   plain      the same movie QML (the same bundle, the same Movie type) put straight into a
//              plain Qt Quick window, scaled the same: what Qt Quick itself costs for that movie
//
// Before the table: the bundle check on the slowest bundles within its caps (one zlib file of
// 16 MiB of literal-heavy text, 4000 zlib files of 4 KiB), beside Qt's resource loader unpacking
// every file of the same bundle, against the goal of at most 200 ms.
//
// Each (renderer, shape, way) runs in a fresh process of its own, since a process chooses its
// renderer once; the table gives both ways side by side and their ratio against the goal of at
// most 1.5 times the plain window's CPU per frame.
//
//   bench_movie_cost [seconds = 8] [rounds = 3]    the whole table: player and plain run in
//                                                  turn `rounds` times, the median kept
//   bench_movie_cost --one RENDERER WxH WAY SECONDS one row (run by the table); the movie file
//                                                  MIRATY_BENCH_MOVIE names, if set
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QResource>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "common/process_clock.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/qt/hosted_movie_view.h"
#include "platform/qt/movie_bundle_check.h"
#include "platform/qt/movie_host/hosted_movie.h"
#include "platform/qt/movie_host_bridge.h"
#include "platform/qt/movie_item.h"
#include "platform/qt/movie_scene.h"
#include "platform/qt/movie_session.h"
#include "platform/qt/movie_sound.h"
#include "platform/qt/movie_types.h"
#include "platform/qt/movie_view.h"
#include "platform/qt/movie_watchdog.h"

using namespace miraty::platform;

namespace {

constexpr const char* kMovie = "olum/f2/o_f2_a1.mmv";
constexpr double kMovieFrameRate = 24;  // the sample lesson movie's own

using miraty::bench::cpuSeconds;
using miraty::bench::runFor;

struct Row {
    double cpuPerFrameMs = 0;
    double framesPerSecond = 0;
    double cpuShare = 0;       // of one core
    double firstFrameMs = 0;   // a second movie: from its bytes in hand to its first frame shown
    double longestStepMs = 0;  // the longest display update's work on the event thread
};

// What one way does besides drawing: a step on each display update, the CPU time spent outside
// this process (a host's), and the next movie started (false when it was not).
struct Way {
    std::function<void()> step;
    std::function<void()> markOtherCpu = [] {};
    std::function<double()> otherCpuSeconds = [] { return 0.0; };
    std::function<bool()> startNextMovie = [] { return false; };
};

// Shows the window and plays for `seconds` (after a second to settle: first pictures, caches);
// then a tap on the next movie in the warm process: from asking for it to its first frame shown.
// Prints one line.
int play(QQuickWindow& window, const Way& way, int seconds) {
    window.show();
    int frames = 0;
    QObject::connect(&window, &QQuickWindow::frameSwapped, [&frames] { ++frames; });
    QTimer updates;
    updates.setTimerType(Qt::PreciseTimer);
    double longestStepMs = 0;
    bool timed = false;
    QObject::connect(&updates, &QTimer::timeout, [&] {
        QElapsedTimer step;
        step.start();
        way.step();
        if (timed)
            longestStepMs = std::max(longestStepMs, step.nsecsElapsed() / 1e6);
    });
    updates.start(1000 / kDisplayRate);
    runFor(1000);
    frames = 0;
    timed = true;
    way.markOtherCpu();
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    const double wall = clock.elapsed() / 1000.0;
    const int shown = frames;
    const double cpu = cpuSeconds() - cpu0 + way.otherCpuSeconds();
    updates.stop();
    double firstFrameMs = -1;
    QElapsedTimer tap;
    tap.start();
    if (way.startNextMovie()) {
        while (frames == shown && tap.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        firstFrameMs = tap.nsecsElapsed() / 1e6;
    }
    std::printf("%.4f %.2f %.4f %.2f %.2f\n", shown ? cpu * 1000 / shown : 0.0, shown / wall,
                cpu / wall, firstFrameMs, longestStepMs);
    std::fflush(stdout);
    return 0;
}

// CPU seconds a process has used (user and system), from /proc.
double processCpuSeconds(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
    if (!f)
        return 0;
    unsigned long user = 0, system = 0;
    // pid (comm) state, then eleven numbers, then utime and stime.
    const int got = std::fscanf(f, "%*d %*s %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                &user, &system);
    std::fclose(f);
    return got == 2 ? double(user + system) / double(::sysconf(_SC_CLK_TCK)) : 0;
}

// The app's player: the movie in a host process of the app's program, shown by the hosted view
// as the app shows it; the next movie goes to the host kept warm meanwhile.
int playHosted(QQuickWindow& window, const Bytes& bytes, int seconds) {
    const qt::MovieHostLimits limits;
    auto movie = std::make_unique<qt::HostedMovie>(MIRATY_APP, limits);
    auto warm = std::make_unique<qt::HostedMovie>(MIRATY_APP, limits);
    auto* view = new qt::HostedMovieView(window.contentItem());
    if (!movie->load(bytes)) {
        std::fprintf(stderr, "the movie host did not play the movie\n");
        return 1;
    }
    const QSizeF units = movie->state().size;
    view->show(units);
    view->setTransformOrigin(QQuickItem::TopLeft);
    view->setScale(std::min(window.width() / std::max(units.width(), 1.0),
                            window.height() / std::max(units.height(), 1.0)));
    double hostCpu0 = 0;
    Way way;
    // As the app's display does: what the host has answered is taken without waiting, then the
    // next update goes.
    way.step = [&] {
        if (movie->takeAnswers())
            view->setPicture(movie->picture(), movie->state().opaque, &movie->drawnRows());
        if (movie->state().currentFrame >= movie->state().totalFrames)
            movie->ask("goto 1");
        movie->displayUpdate(view->scaleOnScreen());
    };
    way.markOtherCpu = [&] { hostCpu0 = processCpuSeconds(movie->pid()); };
    way.otherCpuSeconds = [&] { return processCpuSeconds(movie->pid()) - hostCpu0; };
    way.startNextMovie = [&] {
        if (!warm->load(bytes) || !warm->tick(view->scaleOnScreen()))
            return false;
        movie = std::move(warm);
        view->setPicture(movie->picture(), movie->state().opaque);
        return true;
    };
    return play(window, way, seconds);
}

// Plays the movie for `seconds` in a window of the given size, one way; prints one line.
int runOne(const std::string& way, int width, int height, int seconds) {
    // MIRATY_BENCH_MOVIE names another movie file for one row (a hostile one, to see the
    // longest step of the event thread while it plays).
    const char* other = std::getenv("MIRATY_BENCH_MOVIE");
    const auto bytes =
        Files::read(other && *other ? std::string(other)
                                    : std::string(MIRATY_SAMPLE_MOVIES_DIR) + "/" + kMovie);
    if (!bytes) {
        std::fprintf(stderr, "no sample movie %s\n", kMovie);
        return 1;
    }
    QQuickWindow window;
    window.resize(width, height);
    window.setColor(Qt::black);
    if (way == "player")
        return playHosted(window, *bytes, seconds);
    auto link = std::make_shared<qt::MovieHostLink>();
    std::unique_ptr<qt::MovieSession> session;
    qt::MovieItem* movie = nullptr;
    qt::MovieView* view = nullptr;
    std::unique_ptr<QQmlEngine> engine;
    QQuickItem* shown = nullptr;
    if (way == "inprocess") {
        session = std::make_unique<qt::MovieSession>(
            *bytes, QStringLiteral("/movie/1"),
            qt::MovieSessionLinks{link, nullptr, std::make_shared<qt::MovieWatchdog>()});
        session->start([](bool) {});
        QCoreApplication::processEvents();
        movie = session->movie();
        if (movie) {
            view = new qt::MovieView(window.contentItem());
            view->show(session->scene());
            shown = view;
        }
    } else {
        // The same bundle and root type, in the window's own engine, without the player.
        QResource::registerResource(bytes->data(), QStringLiteral("/plain"));
        engine = std::make_unique<QQmlEngine>();
        QQmlComponent component(engine.get(), QUrl(QStringLiteral("qrc:/plain/main.qml")));
        movie = qobject_cast<qt::MovieItem*>(component.create());
        if (movie) {
            movie->setParentItem(window.contentItem());
            shown = movie;
        }
    }
    if (!movie || !shown) {
        std::fprintf(stderr, "the movie was not made\n");
        return 1;
    }
    const double units = std::max(movie->width(), 1.0), unitsHigh = std::max(movie->height(), 1.0);
    shown->setTransformOrigin(QQuickItem::TopLeft);
    shown->setScale(std::min(width / units, height / unitsHigh));
    movie->begin();

    Way played;
    played.step = [&] {
        const auto step = [&] {
            if (movie->currentFrame() >= movie->totalFrames())
                movie->gotoAndPlay(1);
            movie->displayUpdate(kDisplayRate);
            if (view)
                view->refresh();
        };
        if (session)
            session->run(step);
        else
            step();
    };
    // The next movie in the app's own process: its bytes in hand to its first frame shown.
    played.startNextMovie = [&] {
        if (!session)
            return false;
        auto next = std::make_unique<qt::MovieSession>(
            *bytes, QStringLiteral("/movie/2"),
            qt::MovieSessionLinks{link, nullptr, std::make_shared<qt::MovieWatchdog>()});
        next->start([](bool) {});
        QCoreApplication::processEvents();
        qt::MovieItem* second = next->movie();
        if (!second)
            return false;
        view->show(next->scene());
        movie = second;
        session.swap(next);
        session->run([&] {
            movie->begin();
            view->refresh();
        });
        return true;
    };
    const int result = play(window, played, seconds);
    if (!session)
        delete movie;
    return result;
}

// A bundle made by rcc of `count` files of `bytes` bytes each, of random letters from sixteen
// (the slowest kind of stream to inflate: literal after literal).
Bytes rccBundle(int count, std::size_t bytes) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("miraty-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string qrc = "<RCC><qresource prefix=\"/\">";
    std::mt19937 random(20261231);
    for (int i = 0; i < count; ++i) {
        std::string text(bytes, 'a');
        for (char& c : text)
            c = static_cast<char>('a' + random() % 16);
        const std::string name = "f" + std::to_string(i) + ".txt";
        Files::write((dir / name).string(), Bytes(text.begin(), text.end()));
        qrc += "<file>" + name + "</file>";
    }
    qrc += "</qresource></RCC>";
    Files::write((dir / "b.qrc").string(), Bytes(qrc.begin(), qrc.end()));
    const std::string command =
        "cd '" + dir.string() +
        "' && '" MIRATY_RCC
        "' --binary --format-version 1 --compress-algo zlib --threshold 1 -o b.rcc b.qrc";
    Bytes out;
    if (std::system(command.c_str()) == 0)
        out = Files::read((dir / "b.rcc").string()).value_or(Bytes{});
    std::filesystem::remove_all(dir);
    return out;
}

template <class Fn>
double medianMs(Fn fn) {
    std::vector<double> times;
    for (int i = 0; i < 5; ++i) {
        QElapsedTimer t;
        t.start();
        fn();
        times.push_back(t.nsecsElapsed() / 1e6);
    }
    std::sort(times.begin(), times.end());
    return times[2];
}

void benchBundleCheck() {
    for (const auto& [what, count, bytes] : std::vector<std::tuple<const char*, int, std::size_t>>{
             {"one 16 MiB zlib file", 1, std::size_t{16} << 20},
             {"4000 zlib files of 4 KiB", 4000, 4096}}) {
        const Bytes bundle = rccBundle(count, bytes);
        std::string problem = "no bundle";
        const double check =
            medianMs([&] { problem = qt::movieBundleProblem(bundle.data(), bundle.size()); });
        const double unpack = medianMs([&] {
            QResource::registerResource(bundle.data(), QStringLiteral("/bench"));
            for (QDirIterator it(QStringLiteral(":/bench"), QDirIterator::Subdirectories);
                 it.hasNext();)
                QResource(it.next()).uncompressedData();
            QResource::unregisterResource(bundle.data(), QStringLiteral("/bench"));
        });
        std::printf(
            "bundle check, %-24s (%5.1f MB): %6.1f ms%s | Qt's loader unpacking every file "
            "%6.1f ms | goal <= 200 ms: %s\n",
            what, bundle.size() / 1e6, check, problem.empty() ? "" : " (refused)", unpack,
            check <= 200 ? "met" : "NOT met");
    }
}

// Runs one row in a fresh process; false when it failed.
bool measure(const char* self, const std::string& renderer, int width, int height,
             const std::string& way, int seconds, Row& row) {
    const std::string command = std::string("'") + self + "' --one " + renderer + " " +
                                std::to_string(width) + "x" + std::to_string(height) + " " + way +
                                " " + std::to_string(seconds);
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return false;
    const int got =
        std::fscanf(pipe, "%lf %lf %lf %lf %lf", &row.cpuPerFrameMs, &row.framesPerSecond,
                    &row.cpuShare, &row.firstFrameMs, &row.longestStepMs);
    return ::pclose(pipe) == 0 && got == 5;
}

// The player and the plain window, each `rounds` times in turn (a busy moment of the machine
// falls on both alike); each way's median run by CPU per frame.
bool measureInTurn(const char* self, const std::string& renderer, int width, int height,
                   int seconds, int rounds, Row& player, Row& plain) {
    std::vector<Row> players, plains;
    for (int i = 0; i < rounds; ++i) {
        Row a, b;
        if (!measure(self, renderer, width, height, "player", seconds, a) ||
            !measure(self, renderer, width, height, "plain", seconds, b))
            return false;
        players.push_back(a);
        plains.push_back(b);
    }
    const auto median = [](std::vector<Row> rows) {
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return a.cpuPerFrameMs < b.cpuPerFrameMs; });
        return rows[rows.size() / 2];
    };
    player = median(players);
    plain = median(plains);
    return true;
}

int runTable(const char* self, int seconds, int rounds) {
    std::printf("movie %s, %d s per run, the median of %d runs in turn, display updates at %d/s\n",
                kMovie, seconds, rounds, kDisplayRate);
    std::printf("%-9s %-10s | %-28s | %-28s | %s\n", "renderer", "shape",
                "player: CPU/frame, frames/s, core", "plain: CPU/frame, frames/s, core",
                "ratio (goal <= 1.5)");
    bool allMet = true;
    for (const std::string renderer : {"software", "opengl"}) {
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {2340, 1080}}) {
            Row player, inprocess, plain;
            if (!measureInTurn(self, renderer, w, h, seconds, rounds, player, plain)) {
                std::printf("%-9s %4dx%-5d | could not be measured\n", renderer.c_str(), w, h);
                allMet = false;
                continue;
            }
            const auto ratioOf = [&plain](const Row& r) {
                return plain.cpuPerFrameMs > 0 ? r.cpuPerFrameMs / plain.cpuPerFrameMs : 0;
            };
            const double ratio = ratioOf(player);
            const bool framesKept = player.framesPerSecond >= kMovieFrameRate * 0.95;
            const bool tapMet = player.firstFrameMs >= 0 && player.firstFrameMs <= 300;
            allMet = allMet && ratio <= 1.5 && framesKept && tapMet;
            std::printf(
                "%-9s %4dx%-5d | %6.2f ms %6.1f/s %5.1f %% | %6.2f ms %6.1f/s %5.1f %% | %.2fx "
                "%s\n",
                renderer.c_str(), w, h, player.cpuPerFrameMs, player.framesPerSecond,
                player.cpuShare * 100, plain.cpuPerFrameMs, plain.framesPerSecond,
                plain.cpuShare * 100, ratio, ratio <= 1.5 ? "met" : "NOT met");
            std::printf(
                "%-9s %-10s | player (both processes): frames %s the movie's %g/s; next movie's "
                "first frame in the warm host %6.1f ms (goal <= 300 ms): %s; longest step of "
                "the event thread %.1f ms (plain %.1f ms)\n",
                "", "", framesKept ? "keep" : "fall behind", kMovieFrameRate, player.firstFrameMs,
                tapMet ? "met" : "NOT met", player.longestStepMs, plain.longestStepMs);
            if (measure(self, renderer, w, h, "inprocess", seconds, inprocess))
                std::printf(
                    "%-9s %-10s | the earlier in-process player: %6.2f ms %6.1f/s %5.1f %% "
                    "| %.2fx\n",
                    "", "", inprocess.cpuPerFrameMs, inprocess.framesPerSecond,
                    inprocess.cpuShare * 100, ratioOf(inprocess));
        }
    }
    std::printf("goal %s\n", allMet ? "met on every row" : "not met on every row");
    return 0;
}

// A process chooses its renderer once, before its Qt application is made.
void useRenderer(const std::string& renderer) {
    QQuickWindow::setGraphicsApi(renderer == "software" ? QSGRendererInterface::Software
                                                        : QSGRendererInterface::OpenGL);
}

void prepareMovies() {
    qt::registerMovieTypes();
    qt::MovieSound::setAudioEnabled(false);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 6 && std::string(argv[1]) == "--one") {
        const std::string renderer = argv[2];
        int width = 0, height = 0;
        if (std::sscanf(argv[3], "%dx%d", &width, &height) != 2)
            return 2;
        useRenderer(renderer);
        QGuiApplication app(argc, argv);
        prepareMovies();
        const int result = runOne(argv[4], width, height, std::atoi(argv[5]));
        // The row's line is out: the process ends here. How Qt takes its windows down is not
        // what is measured (the plain OpenGL window's render thread now and then crashes on
        // the way out, which would lose a measured row).
        std::fflush(stdout);
        std::_Exit(result);
    }
    const int seconds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 8;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    {
        QCoreApplication app(argc, argv);
        benchBundleCheck();
    }
    return runTable(argv[0], seconds, rounds);
}
