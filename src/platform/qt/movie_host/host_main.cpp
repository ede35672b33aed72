#include "platform/qt/movie_host/host_main.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QQuickWindow>
#include <cstdlib>
#include <string_view>

#include "platform/qt/movie_host/host_channel.h"
#include "platform/qt/movie_host/host_filter.h"
#include "platform/qt/movie_host/host_limits.h"
#include "platform/qt/movie_host/host_player.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/host_walls.h"
#include "platform/qt/movies/movie_sandbox.h"
#include "platform/qt/movies/movie_sound.h"
#include "platform/qt/movies/movie_types.h"

namespace miraty::platform::qt {

namespace {

MovieHostLimits limitsFrom(int argc, char** argv) {
    MovieHostLimits limits;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string_view(argv[i]) != "--max-memory")
            continue;
        const long mib = std::strtol(argv[i + 1], nullptr, 10);
        if (mib >= 64 && mib <= 65536)
            limits.memoryBytes = static_cast<std::size_t>(mib) << 20;
    }
    return limits;
}

}  // namespace

bool isMovieHostCommand(int argc, char** argv) {
    return argc > 1 && std::string_view(argv[1]) == kMovieHostFlag;
}

int runMovieHost(int argc, char** argv) {
    const MovieHostLimits limits = limitsFrom(argc, argv);
    MovieSandbox::limitCallDepth();
    enterMovieHostLimits(limits);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    // Qt's own lines (a movie's console among them) go to the app on the channel, held to its
    // caps, rather than straight to the output the host shares with the app.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
        MovieHostChannel::send(protocol::kTrace, text.toStdString());
    });
    registerMovieTypes();
    MovieSound::setAudioEnabled(false);
    // Fonts are looked up once, before the walls close.
    QFontDatabase::families();
    if (const std::string note = enterMovieHostWalls(); !note.empty())
        MovieHostChannel::send(protocol::kTrace, "movie host walls: " + note);
    if (const std::string note = enterMovieHostFilter(); !note.empty())
        MovieHostChannel::send(protocol::kTrace, "movie host walls: " + note);
    return playForApp(limits);
}

}  // namespace miraty::platform::qt
