#include "platform/qt/movie_displays/movie_runtime_factory.h"

#include <QGuiApplication>

#include "platform/qt/movie_displays/movie_runtime.h"
#include "platform/qt/movies/movie_sound.h"

namespace miraty::platform::qt {

std::unique_ptr<platform::MovieRuntime> makeMovieRuntime(QtEventLoop& loop, QtStage& stage,
                                                         MovieHostOptions hosts) {
    // Headless runs have no audio device: sounds keep their state but stay silent.
    MovieSound::setAudioEnabled(QGuiApplication::platformName() != QLatin1String("offscreen"));
    return std::make_unique<QtMovieRuntime>(stage, loop, std::move(hosts));
}

}  // namespace miraty::platform::qt
