#pragma once
// The rows of a picture drawn again, as bands of whole rows: what a movie host tells the app
// changed in a frame, so the window draws again only those.
#include <QRegion>
#include <vector>

namespace miraty::platform::qt {

struct RowBand {
    int top = 0;
    int bottom = 0;  // one past the last row
    bool operator==(const RowBand&) const = default;
};

// The rows a region covers, in at most `most` bands (the nearest ones joined first).
std::vector<RowBand> rowBandsOf(const QRegion& region, std::size_t most = 8);

}  // namespace miraty::platform::qt
