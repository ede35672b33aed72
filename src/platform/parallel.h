#pragma once
// Work handed out in order to a few threads of its own, for jobs that wait on storage or the
// CPU and share nothing (the entries of an archive). The calling thread hands the items out one
// by one, each as a thread is free for it, and calls begin(i) just before: whatever begin does
// (a diagnostic line, a folder) happens on the calling thread, in item order. With one thread
// the items run one after another, each begun once the one before has ended.
#include <cstddef>
#include <functional>

namespace miraty::platform {

enum class Handing {
    Work,  // hand the item to a thread
    Done,  // begin has done all the item needs
    Stop,  // hand out nothing more
};

// Runs work(i, thread) for the items begin lets through, thread being 0 .. threads - 1 (the
// same thread number never runs two items at once). A work that returns false stops the
// handing out. Returns when every item handed out has ended; false when something stopped it.
bool handOut(std::size_t count, std::size_t threads,
             const std::function<Handing(std::size_t)>& begin,
             const std::function<bool(std::size_t, std::size_t)>& work);

// Threads worth using for storage-bound work on this device: between 1 and limit.
std::size_t workerThreads(std::size_t limit);

}  // namespace miraty::platform
