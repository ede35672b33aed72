// What playing a movie costs the device, measured as the pupil pays it: the CPU time of the
// whole process and the processes it started (every thread, the window's rendering and the movie
// hosts included) per frame the window shows, the frames it shows per second, on the real clock
// with display updates at 60 per second, and the proportional set size of those processes
// (PSS, MiB) at the end of the run.
//
//   app        the whole app on its player screen: the app's own window, screens and player
//              (the app's code, as the app binary runs it) playing the lesson movie in movie
//              hosts of the shipped app binary, the playing one and the one kept for the next
//   player     the app's movie view alone in a bare window: the movie in a movie host process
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
// renderer once; the table gives the app and the plain window side by side and their ratios
// against the goals: CPU per shown frame at most 1.4 times the plain window's on software and 1.3
// times on OpenGL, PSS at most 2.0 and 1.5 times. The movie view alone in a bare window follows
// as one run, to tell the app's screen from the movie's own way of drawing.
//
//   bench_movie_cost [seconds = 8] [rounds = 3]    the whole table: app and plain run in turn
//                                                  `rounds` times, each way's median kept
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

#include "app/app.h"
#include "common/bench_app.h"
#include "common/process_clock.h"
#include "lessons/player.h"
#include "lessons/player_session.h"
#include "movie_cost/process_family.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/movie_displays/hosted_movie_view.h"
#include "platform/qt/movie_displays/movie_view.h"
#include "platform/qt/movie_host/hosted_movie.h"
#include "platform/qt/movies/movie_bundle_check.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_scene.h"
#include "platform/qt/movies/movie_session.h"
#include "platform/qt/movies/movie_sound.h"
#include "platform/qt/movies/movie_types.h"
#include "platform/qt/movies/movie_watchdog.h"
#include "platform/qt/qt_runtime.h"
#include "platform/qt/stage/qt_stage.h"
#include "shell/main_menu.h"
#include "shell/navigation.h"

using namespace miraty::platform;

namespace {

constexpr const char* kMovie = "olum/f2/o_f2_a1.mmv";
// The same movie where the app looks for it in its storage (without its extension).
constexpr const char* kAppMovie = "orvane/miraty/olum/f2/o_f2_a1";
constexpr double kMovieFrameRate = 24;  // the sample lesson movie's own

using miraty::bench::cpuSeconds;
using miraty::bench::runFor;

struct Row {
    double cpuPerFrameMs = 0;
    double framesPerSecond = 0;
    double cpuShare = 0;       // of one core
    double firstFrameMs = 0;   // a second movie: from its bytes in hand to its first frame shown
    double longestStepMs = 0;  // the longest display update's work on the event thread
    double pssMib = 0;         // of the process and the ones it started, at the end
    double hostCpuPerFrameMs = 0;  // of the CPU per frame, the processes it started (hosts)
};

// What one way does besides drawing: a step on each display update (none: the way makes its own
// updates and tells its longest one), and the next movie started (false when it was not).
struct Way {
    std::function<void()> step;
    std::function<double()> longestStepMs;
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
    if (way.step)
        updates.start(1000 / kDisplayRate);
    runFor(1000);
    frames = 0;
    timed = true;
    const auto children0 = miraty::bench::childrenCpuSeconds();
    const double cpu0 = cpuSeconds();
    QElapsedTimer clock;
    clock.start();
    runFor(seconds * 1000);
    const double wall = clock.elapsed() / 1000.0;
    const int shown = frames;
    const double hostCpu = miraty::bench::childrenCpuSince(children0);
    const double cpu = cpuSeconds() - cpu0 + hostCpu;
    const double pss = miraty::bench::familyPssMib();
    if (way.longestStepMs)
        longestStepMs = way.longestStepMs();
    updates.stop();
    double firstFrameMs = -1;
    QElapsedTimer tap;
    tap.start();
    if (way.startNextMovie()) {
        while (frames == shown && tap.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        firstFrameMs = tap.nsecsElapsed() / 1e6;
    }
    std::printf("%.4f %.2f %.4f %.2f %.2f %.1f %.4f\n", shown ? cpu * 1000 / shown : 0.0,
                shown / wall, cpu / wall, firstFrameMs, longestStepMs, pss,
                shown ? hostCpu * 1000 / shown : 0.0);
    std::fflush(stdout);
    return 0;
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
    way.startNextMovie = [&] {
        if (!warm->load(bytes) || !warm->tick(view->scaleOnScreen()))
            return false;
        movie = std::move(warm);
        view->setPicture(movie->picture(), movie->state().opaque);
        return true;
    };
    return play(window, way, seconds);
}

// The whole app in a window of that size on storage of its own, with the lesson movie in place:
// from the main menu to the player screen, the movie played (and started again near its end, so
// it never stops) in hosts of the shipped app binary, the app making its own display updates.
int playApp(int width, int height, const Bytes& movieBytes, int seconds) {
    namespace fs = std::filesystem;
    const fs::path work =
        fs::temp_directory_path() / ("miraty-bench-movie-cost-" + std::to_string(::getpid()));
    auto options = miraty::bench::appOnOwnStorage(work, MIRATY_SHARE_DIR);
    options.movieHostProgram = MIRATY_APP;
    options.screenMode = ScreenMode::Window;
    miraty::app::App app(std::move(options));
    const std::string movie = kAppMovie + app.deployment().movieExtension;
    if (!Files::write((work / movie).string(), movieBytes)) {
        std::fprintf(stderr, "the movie could not be put in the app's storage\n");
        return 1;
    }
    auto& stage = app.runtime().stage();
    auto& loop = app.runtime().loop();
    stage.window()->resize(width, height);
    app.start();
    const auto waitFor = [](auto done, int timeoutMs) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < timeoutMs)
            runFor(50);
        return done();
    };
    if (!waitFor([&] { return stage.currentLabel() == "maina"; }, 20000)) {
        std::fprintf(stderr, "the app's main menu did not come\n");
        return 1;
    }
    app.mainMenu().takeDownCarousel();
    app.navigation().tarnsationfxto("p5_2");
    app.player().openLessonMovie(movie, "", true);
    auto& display = *app.session().loader;
    if (!waitFor([&] { return display.loaded(); }, 10000)) {
        std::fprintf(stderr, "the app did not load the movie\n");
        return 1;
    }
    double longestStepMs = 0;
    bool timed = false;
    loop.setUpdateObserver([&](std::int64_t start, std::int64_t end) {
        if (timed)
            longestStepMs = std::max(longestStepMs, (end - start) / 1e6);
        if (display.currentFrame() >= display.totalFrames() - 1)
            display.gotoAndPlay(1);
    });
    Way way;
    way.longestStepMs = [&] { return longestStepMs; };
    QTimer::singleShot(1000, [&] { timed = true; });
    const int result = play(*stage.window(), way, seconds);
    loop.setUpdateObserver({});
    fs::remove_all(work);
    return result;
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
    if (way == "app")
        return playApp(width, height, *bytes, seconds);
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
    const int got = std::fscanf(pipe, "%lf %lf %lf %lf %lf %lf %lf", &row.cpuPerFrameMs,
                                &row.framesPerSecond, &row.cpuShare, &row.firstFrameMs,
                                &row.longestStepMs, &row.pssMib, &row.hostCpuPerFrameMs);
    return ::pclose(pipe) == 0 && got == 7;
}

// The app and the plain window, each `rounds` times in turn (a busy moment of the machine falls
// on both alike); each way's median run by CPU per frame, and its median PSS.
bool measureInTurn(const char* self, const std::string& renderer, int width, int height,
                   int seconds, int rounds, Row& player, Row& plain) {
    std::vector<Row> players, plains;
    for (int i = 0; i < rounds; ++i) {
        Row a, b;
        if (!measure(self, renderer, width, height, "app", seconds, a) ||
            !measure(self, renderer, width, height, "plain", seconds, b))
            return false;
        players.push_back(a);
        plains.push_back(b);
    }
    const auto median = [](std::vector<Row> rows) {
        std::vector<double> pss;
        for (const Row& r : rows)
            pss.push_back(r.pssMib);
        std::sort(pss.begin(), pss.end());
        std::sort(rows.begin(), rows.end(),
                  [](const Row& a, const Row& b) { return a.cpuPerFrameMs < b.cpuPerFrameMs; });
        Row m = rows[rows.size() / 2];
        m.pssMib = pss[pss.size() / 2];
        return m;
    };
    player = median(players);
    plain = median(plains);
    return true;
}

int runTable(const char* self, int seconds, int rounds) {
    std::printf("movie %s, %d s per run, the median of %d runs in turn, display updates at %d/s\n",
                kMovie, seconds, rounds, kDisplayRate);
    std::printf("%-9s %-10s | %-34s | %-34s | %s\n", "renderer", "shape",
                "app: CPU/frame, frames/s, core, PSS", "plain: CPU/frame, frames/s, core, PSS",
                "ratios CPU, PSS (goals)");
    bool allMet = true;
    for (const std::string renderer : {"software", "opengl"}) {
        const double cpuGoal = renderer == "software" ? 1.4 : 1.3;
        const double pssGoal = renderer == "software" ? 2.0 : 1.5;
        for (const auto& [w, h] : std::vector<std::pair<int, int>>{{1280, 720}, {2340, 1080}}) {
            Row app, view, plain;
            if (!measureInTurn(self, renderer, w, h, seconds, rounds, app, plain)) {
                std::printf("%-9s %4dx%-5d | could not be measured\n", renderer.c_str(), w, h);
                allMet = false;
                continue;
            }
            const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0; };
            const double cpu = ratio(app.cpuPerFrameMs, plain.cpuPerFrameMs);
            const double pss = ratio(app.pssMib, plain.pssMib);
            const bool framesKept = app.framesPerSecond >= kMovieFrameRate * 0.95;
            const bool met = cpu <= cpuGoal && pss <= pssGoal && framesKept;
            allMet = allMet && met;
            std::printf(
                "%-9s %4dx%-5d | %6.2f ms %5.1f/s %5.1f %% %5.0f MiB | %6.2f ms %5.1f/s %5.1f %% "
                "%5.0f MiB | %.2fx (<= %.1f) %.2fx (<= %.1f) %s\n",
                renderer.c_str(), w, h, app.cpuPerFrameMs, app.framesPerSecond, app.cpuShare * 100,
                app.pssMib, plain.cpuPerFrameMs, plain.framesPerSecond, plain.cpuShare * 100,
                plain.pssMib, cpu, cpuGoal, pss, pssGoal, met ? "met" : "NOT met");
            std::printf(
                "%-9s %-10s | app: frames %s the movie's %g/s; of its CPU per frame the "
                "hosts' %.2f ms; longest display update on the event thread %.1f ms "
                "(plain %.1f ms)\n",
                "", "", framesKept ? "keep" : "fall behind", kMovieFrameRate, app.hostCpuPerFrameMs,
                app.longestStepMs, plain.longestStepMs);
            if (measure(self, renderer, w, h, "player", seconds, view))
                std::printf(
                    "%-9s %-10s | the movie view alone in a bare window: %6.2f ms "
                    "%5.1f/s %5.0f MiB | %.2fx %.2fx; its next movie's first frame "
                    "%.1f ms\n",
                    "", "", view.cpuPerFrameMs, view.framesPerSecond, view.pssMib,
                    ratio(view.cpuPerFrameMs, plain.cpuPerFrameMs),
                    ratio(view.pssMib, plain.pssMib), view.firstFrameMs);
        }
    }
    std::printf("goals %s\n", allMet ? "met on every row" : "not met on every row");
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
        if (qEnvironmentVariableIsEmpty("QT_LOGGING_RULES"))
            qputenv("QT_LOGGING_RULES", "miraty.*=false");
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
