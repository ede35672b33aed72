#pragma once
// The running app while the first main menu's hash of both shared packs runs off the event
// thread: the longest gap between two display updates while it runs, beside the longest on the
// same still menu once it has ended, and how long it ran. A handler with work of its own keeps
// the updates running all along (a still menu would pause them).
#include <string>

namespace miraty::bench {

// `SELF --hash-child STORAGE INSTALL`: starts the app in this process on STORAGE (both shared
// packs in place) and prints the longest gaps (ms) while the hash was counted as running (0: it
// ended within one update), over the menu's first second (or until the hash ends, if later) and
// over the still second after, then the hash's time to the updates' precision (0: within one);
// -1s when the menu was not reached.
inline constexpr const char* kHashChild = "--hash-child";
int runHashChild(int argc, char** argv);

struct HashGaps {
    double whileHashing = -1, menuFirstSecond = -1, after = -1, hashMs = -1;
};
// One start of the app in a child process on a fresh copy of storage.
HashGaps measureHashGaps(const std::string& self, const std::string& storage,
                         const std::string& install);

}  // namespace miraty::bench
