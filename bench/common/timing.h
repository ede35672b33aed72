#pragma once
// What the benchmarks time short pieces of work with: the real time of each of a number of runs,
// given as the median and the slowest.
#include <algorithm>
#include <chrono>
#include <vector>

namespace miraty::bench {

struct Timing {
    double median = 0, maximum = 0;  // milliseconds
};

// Runs fn `runs` times (one or more) and times each run on the steady clock.
template <class Fn>
Timing timeMs(int runs, Fn fn) {
    using Clock = std::chrono::steady_clock;
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

}  // namespace miraty::bench
