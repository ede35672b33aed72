#pragma once
// What the benchmarks measure time with: the process's CPU time (all its threads) and real time
// spent in the event loop.
#include <sys/resource.h>

#include <QEventLoop>
#include <QTimer>

namespace miraty::bench {

inline double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Runs the event loop for ms of real time.
inline void runFor(int ms) {
    QEventLoop wait;
    QTimer::singleShot(ms, &wait, &QEventLoop::quit);
    wait.exec();
}

}  // namespace miraty::bench
