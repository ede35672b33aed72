#pragma once
// What a movie host process may use: memory, and the time it may take to answer. The app's
// side kills a host past either; inside the host, scripts are stopped earlier (scriptLimitMs),
// so a movie that loops is reported by its host before the app has to kill it.
#include <cstddef>

namespace miraty::platform::qt {

struct MovieHostLimits {
    static constexpr std::size_t kDefaultMemoryBytes = std::size_t{512} << 20;
    static constexpr int kDefaultAnswerMs = 2000;

    std::size_t memoryBytes = kDefaultMemoryBytes;
    int answerMs = kDefaultAnswerMs;
    // The host's own limit for one piece of a movie's script work.
    int scriptLimitMs() const { return answerMs * 3 / 4; }
};

// In the host itself, first thing: the address-space data limit (not in sanitizer builds, whose
// shadow memory a data limit would refuse; the app's side still watches the host's resident
// memory there), no core files, and a new-handler that ends the host with kOutOfMemoryExit.
void enterMovieHostLimits(const MovieHostLimits& limits);

inline constexpr int kOutOfMemoryExit = 86;

}  // namespace miraty::platform::qt
