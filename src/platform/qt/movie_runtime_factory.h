#pragma once
// The movie runtime of this platform.
#include <memory>

#include "platform/movie.h"

namespace miraty::platform::qt {

class QtEventLoop;
class QtStage;

std::unique_ptr<platform::MovieRuntime> makeMovieRuntime(QtEventLoop& loop, QtStage& stage);

}  // namespace miraty::platform::qt
