#pragma once
// What the report service's benchmarks share besides their client: the report values they post
// and the percentiles they report.
#include <algorithm>
#include <string>
#include <vector>

namespace miraty::bench {

// 71 report values: value i is (i + shift) % 5.
inline std::string reportValues(int shift) {
    std::string list;
    for (int i = 0; i < 71; ++i)
        list += (i ? "," : "") + std::to_string((i + shift) % 5);
    return list;
}

// The p-th percentile (0 to 100) of sorted values; 0 for none.
inline double percentileOfSorted(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    return sorted[static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1))];
}

inline double percentileOf(std::vector<double> values, double p) {
    std::sort(values.begin(), values.end());
    return percentileOfSorted(values, p);
}

}  // namespace miraty::bench
