#pragma once
// Runs one call into the logic from the event thread. Whatever the call throws ends here as a
// diagnostic line "<what> failed[: reason]" under tag; nothing gets past the event loop.
#include <exception>
#include <string>
#include <string_view>
#include <utility>

#include "platform/trace.h"

namespace miraty::platform::qt {

// fn: a std::function (or anything testable for emptiness); an empty one is not called.
template <class Fn, class... Args>
void callGuarded(std::string_view tag, std::string_view what, const Fn& fn, Args&&... args) {
    if (!fn)
        return;
    try {
        fn(std::forward<Args>(args)...);
    } catch (const std::exception& e) {
        trace(tag, std::string(what) + " failed: " + e.what());
    } catch (...) {
        trace(tag, std::string(what) + " failed");
    }
}

}  // namespace miraty::platform::qt
