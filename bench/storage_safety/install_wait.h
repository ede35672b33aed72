#pragma once
// How long a pack's install waits when it is given while the shared packs' hash runs: the hash
// on the one background thread before it (as both were run before), against the hash on the
// low-priority thread of its own. From the install's being given to its done on the event
// thread.
#include <string>

#include "common/timing.h"

namespace miraty::bench {

struct InstallWait {
    Timing behindTheHash, besideIt;
};
// packs: the storage root holding both shared packs (ending in "/"), which the hash reads;
// archive: the pack the install extracts (a copy of it) into work.
InstallWait timeInstallWait(const std::string& packs, const std::string& archive,
                            const std::string& work, int runs);

}  // namespace miraty::bench
