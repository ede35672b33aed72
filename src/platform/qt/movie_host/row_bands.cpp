/*
 * Flattens a region's rectangles into sorted bands that neither touch nor overlap, then joins
 * neighbours until few enough remain.
 */
#include "platform/qt/movie_host/row_bands.h"

#include <algorithm>

namespace miraty::platform::qt {

std::vector<RowBand> rowBandsOf(const QRegion& region, std::size_t most) {
    std::vector<RowBand> rows;
    for (const QRect& r : region)
        rows.push_back({r.top(), r.top() + r.height()});
    std::sort(rows.begin(), rows.end(), [](auto a, auto b) { return a.top < b.top; });
    std::vector<RowBand> bands;
    for (const RowBand& r : rows) {
        if (!bands.empty() && r.top <= bands.back().bottom)
            bands.back().bottom = std::max(bands.back().bottom, r.bottom);
        else
            bands.push_back(r);
    }
    // A join also takes in the unchanged rows between, so the smallest gap goes first: with most
    // 2, 0-10, 12-20 and 50-60 become 0-20 and 50-60. A most of 0 counts as 1, so nearest + 1
    // stays inside the list.
    while (bands.size() > std::max<std::size_t>(most, 1)) {
        std::size_t nearest = 0;
        for (std::size_t i = 1; i + 1 < bands.size(); ++i)
            if (bands[i + 1].top - bands[i].bottom < bands[nearest + 1].top - bands[nearest].bottom)
                nearest = i;
        bands[nearest].bottom = bands[nearest + 1].bottom;
        bands.erase(bands.begin() + static_cast<std::ptrdiff_t>(nearest) + 1);
    }
    return bands;
}

}  // namespace miraty::platform::qt
