/*
 * Measures an install that competes with a running hash, once with both jobs given to the same
 * background queue and once with the hash given at low priority. Each measurement has an event
 * loop of its own, which the calling thread pumps until the install's completion callback has run.
 * The two ways alternate within a round, and their times are summarised apart.
 */
#include "storage_safety/install_wait.h"

#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <vector>

#include "content/extraction.h"
#include "content/lesson_manifest.h"
#include "platform/qt/loop/qt_event_loop.h"

namespace fs = std::filesystem;

namespace miraty::bench {

namespace {

// One hash of both packs and one install given just after it; the ms until the install's done.
double oneInstall(bool lowPriorityHash, const std::string& packs, const std::string& archive,
                  const std::string& target) {
    platform::qt::QtEventLoop loop(true);
    const auto hash = [packs] {
        for (const char* pack : {"tashvigh", "tizer"})
            (void)content::bytesProblem(packs + pack, true);
    };
    if (lowPriorityHash)
        loop.inBackgroundAtLowPriority(hash, [] {});
    else
        loop.inBackground(hash, [] {});
    // The extraction deletes the archive it installs: it works on a copy of its own.
    fs::remove_all(target);
    // The hash is already running during this preparation; only the time from giving the install
    // is counted.
    fs::create_directories(target);
    const std::string copy = target + "/pack.zip";
    fs::copy_file(archive, copy);
    bool done = false, installed = false;
    QElapsedTimer clock;
    clock.start();
    // The captures by reference hold because the function does not return before the callback has
    // set done.
    loop.inBackground([&] { installed = content::extractArchive(copy, target, {}).ok; },
                      [&] { done = true; });
    while (!done)
        loop.processEvents();
    const double ms = clock.nsecsElapsed() / 1e6;
    // Lets a hash that outlasts the install finish, so that it can't slow the next measurement.
    while (loop.backgroundJobs() > 0)
        loop.processEvents();
    return installed ? ms : -1;
}

// One failed install spoils the whole summary instead of being left out. The list must not be
// empty; the caller makes sure of that by running at least one round.
Timing summary(std::vector<double> ms) {
    if (std::find(ms.begin(), ms.end(), -1.0) != ms.end())
        return {-1, -1};  // an install failed
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

InstallWait timeInstallWait(const std::string& packs, const std::string& archive,
                            const std::string& work, int runs) {
    std::vector<double> behind, beside;
    for (int r = 0; r < std::max(1, runs); ++r) {
        behind.push_back(oneInstall(false, packs, archive, work));
        beside.push_back(oneInstall(true, packs, archive, work));
    }
    return {summary(behind), summary(beside)};
}

}  // namespace miraty::bench
