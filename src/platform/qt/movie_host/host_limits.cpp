/*
 * Sets the process's own limits through setrlimit and has a failed operator new end it with a
 * status of its own.
 */
#include "platform/qt/movie_host/host_limits.h"

#include <sys/resource.h>
#include <unistd.h>

#include <new>

namespace miraty::platform::qt {

namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// Uses write and _exit because they need no heap memory and run no exit handlers or destructors,
// which might allocate again.
[[noreturn]] void outOfMemory() {
    static const char line[] = "the movie host ran out of memory\n";
    [[maybe_unused]] const auto n = ::write(STDERR_FILENO, line, sizeof line - 1);
    ::_exit(kOutOfMemoryExit);
}

}  // namespace

void enterMovieHostLimits(const MovieHostLimits& limits) {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    if (!kSanitized) {
        // The hard limit is lowered too, so the process cannot simply raise the soft one again.
        const rlimit data{limits.memoryBytes, limits.memoryBytes};
        ::setrlimit(RLIMIT_DATA, &data);
    }
    std::set_new_handler(outOfMemory);
}

}  // namespace miraty::platform::qt
