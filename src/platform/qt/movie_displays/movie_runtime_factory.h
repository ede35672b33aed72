#pragma once
// The movie runtime of this platform.
#include <memory>

#include "platform/movie.h"
#include "platform/qt/movie_displays/movie_runtime.h"

namespace miraty::platform::qt {

class QtEventLoop;
class QtStage;

std::unique_ptr<platform::MovieRuntime> makeMovieRuntime(QtEventLoop& loop, QtStage& stage,
                                                         MovieHostOptions hosts = {});

}  // namespace miraty::platform::qt
