// Plays one movie file the way the app plays it (its own sandboxed engine, frames at the
// movie's frame rate on 60 display updates per second), in a window or into pictures.
//   miraty-preview MOVIE                          a window; close it to end
//   miraty-preview MOVIE --offscreen DIR --frames N
//                                                 DIR/frame_0001.png ... one per movie frame
//   miraty-preview --check DIR [--movie-extension .mmv] [--max-memory MiB]
//                                                 checks every movie below DIR, each in a movie
//                                                 host process of its own (movie_check.h);
//                                                 exits 1 when any has an error
// Calls of the host (evaluate, home_Clicked) are printed.
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "common/arguments.h"
#include "movie_check.h"
#include "platform/event_loop.h"
#include "platform/movie.h"
#include "platform/qt/movie_host/host_limits.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_sandbox.h"
#include "platform/qt/movies/movie_session.h"
#include "platform/qt/movies/movie_sound.h"
#include "platform/qt/movies/movie_types.h"

using namespace miraty::platform;

namespace {

struct PrintingHost : MovieHost {
    void evaluate(const MovieDisplay*, double a1, double a2, double b1, double b2, double c1,
                  double c2, double d1, double d2) override {
        std::printf("host.evaluate(%g, %g, %g, %g, %g, %g, %g, %g)\n", a1, a2, b1, b2, c1, c2, d1,
                    d2);
        std::fflush(stdout);
    }
    void home_Clicked() override {
        std::printf("host.home_Clicked()\n");
        std::fflush(stdout);
    }
};

struct Options {
    std::string movie;
    std::string offscreenDir;
    int frames = 0;
    std::string checkDir;
    std::string checkHost;  // the one movie this process checks as a movie host
    std::string movieExtension = ".mmv";
    int maxMemoryMiB = static_cast<int>(qt::MovieHostLimits::kDefaultMemoryBytes >> 20);
};

// Runs display updates until the movie shows another frame (or a second has gone by).
void nextFrame(qt::MovieItem& movie) {
    const int before = movie.currentFrame();
    for (int i = 0; i < kDisplayRate && movie.currentFrame() == before; ++i)
        movie.displayUpdate(kDisplayRate);
}

}  // namespace

int main(int argc, char** argv) {
    qt::MovieSandbox::limitCallDepth();  // before any thread or engine
    Options options;
    miraty::tools::Arguments args("miraty-preview",
                                  "plays a movie in a window, or writes its frames as pictures");
    args.positional("MOVIE", "the movie file", options.movie,
                    miraty::tools::Arguments::Need::Optional)
        .value("--offscreen", "DIR", "write DIR/frame_0001.png ... instead of a window",
               options.offscreenDir)
        .value("--check", "DIR",
               "check every movie below DIR (frames, script errors, stopped scripts, missing "
               "pictures and sounds, host calls); exit status 1 on any error",
               options.checkDir)
        .value("--movie-extension", "EXT", "the movie files' extension for --check (.mmv)",
               options.movieExtension)
        .value("--max-memory", "MiB",
               "the memory budget of each movie's host process for --check (512)",
               [&options](const std::string& v) {
                   options.maxMemoryMiB = miraty::tools::wholeNumber(v, 64, 65536).value_or(0);
                   return options.maxMemoryMiB > 0;
               })
        .value(miraty::preview::kCheckHostFlag, "MOVIE",
               "(run by --check) check one movie as its movie host", options.checkHost)
        .value("--frames", "N", "how many frames to write (with --offscreen)",
               [&options](const std::string& v) {
                   options.frames = miraty::tools::wholeNumber(v, 1, 1000000).value_or(0);
                   return options.frames > 0;
               });
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    const bool checking = !options.checkDir.empty();
    const bool hosting = !options.checkHost.empty();
    if (options.offscreenDir.empty() != (options.frames == 0)) {
        std::cerr << "miraty-preview: --offscreen and --frames go together\n" << args.usage();
        return 2;
    }
    if (int(checking) + int(hosting) + int(!options.movie.empty()) != 1) {
        std::cerr << "miraty-preview: give either a MOVIE or --check DIR\n" << args.usage();
        return 2;
    }
    qt::MovieHostLimits limits;
    limits.memoryBytes = static_cast<std::size_t>(options.maxMemoryMiB) << 20;
    if (checking) {
        std::error_code ec;
        const std::string self = std::filesystem::read_symlink("/proc/self/exe", ec).string();
        return miraty::preview::checkMovies(
            {options.checkDir, options.movieExtension, ec ? std::string(argv[0]) : self, limits},
            std::cout);
    }
    if (hosting)
        qt::enterMovieHostLimits(limits);
    const bool offscreen = !options.offscreenDir.empty() || hosting;
    if (offscreen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (hosting) {
        // The check draws nothing, but a shader is only loaded (and its errors only told) by a
        // scene graph of the graphics hardware's kind: the one with no graphics API at all
        // needs no display. Named outright, since without OpenGL Qt would choose software.
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Null);
        QQuickWindow::setSceneGraphBackend(QStringLiteral("rhi"));
    } else if (offscreen) {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    }
    QGuiApplication app(argc, argv);
    qt::registerMovieTypes();
    qt::MovieSound::setAudioEnabled(!offscreen);
    if (hosting)
        return miraty::preview::checkInHost(options.checkHost, limits);

    QFile file(QString::fromStdString(options.movie));
    if (!file.open(QIODevice::ReadOnly)) {
        std::cerr << "cannot read " << options.movie << "\n";
        return 1;
    }
    const QByteArray data = file.readAll();
    PrintingHost host;
    auto link = std::make_shared<qt::MovieHostLink>();
    link->host = &host;
    qt::MovieSession session(Bytes(data.begin(), data.end()), QStringLiteral("/movie/1"),
                             {link, nullptr, std::make_shared<qt::MovieWatchdog>()});
    bool ok = false, stopped = false;
    session.start([&ok](bool shown) { ok = shown; });
    session.setOnRunaway([&stopped] { stopped = true; });
    qt::MovieItem* movie = session.movie();
    if (!ok || !movie) {
        std::cerr << options.movie << " is not a playable movie (see the lines above)\n";
        return 1;
    }

    QQuickWindow window;
    const int width = movie->width() > 0 ? static_cast<int>(movie->width()) : 1000;
    const int height = movie->height() > 0 ? static_cast<int>(movie->height()) : 600;
    window.resize(width, height);
    window.setColor(Qt::black);
    movie->setParentItem(window.contentItem());
    movie->begin();

    if (offscreen) {
        QDir().mkpath(QString::fromStdString(options.offscreenDir));
        window.show();
        for (int i = 1; i <= options.frames; ++i) {
            QCoreApplication::processEvents();
            const QImage picture = window.grabWindow();
            const QString name = QStringLiteral("%1/frame_%2.png")
                                     .arg(QString::fromStdString(options.offscreenDir))
                                     .arg(i, 4, 10, QLatin1Char('0'));
            if (!picture.save(name)) {
                std::cerr << "cannot write " << name.toStdString() << "\n";
                return 1;
            }
            session.run([movie] { nextFrame(*movie); });
            QCoreApplication::processEvents();
            if (stopped) {
                std::cerr << options.movie << ": the movie's script was stopped at frame "
                          << movie->currentFrame() << " (see the lines above)\n";
                return 1;
            }
        }
        std::cout << options.frames << " pictures in " << options.offscreenDir << " (movie frame "
                  << movie->currentFrame() << " of " << movie->totalFrames() << ")\n";
        return 0;
    }

    window.setTitle(QStringLiteral("Miraty preview — ") + file.fileName());
    window.show();
    QTimer updates;
    QObject::connect(&updates, &QTimer::timeout, movie,
                     [movie] { movie->displayUpdate(kDisplayRate); });
    updates.start(1000 / kDisplayRate);
    return app.exec();
}
