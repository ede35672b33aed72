/*
 * Measures how far two pictures differ and paints where they do. Both entry points convert their
 * inputs to RGB32 and go through differenceMask, which gives one byte per pixel, row by row.
 * comparePictures counts only the pixels marked 2, so thin outlines do not weigh in its result,
 * while differencePicture paints both marks, in two shades of red.
 */
#include "picture_diff.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace miraty::render {
namespace {

// The largest of the three channel gaps, not their sum; alpha is left out. (200, 10, 10) against
// (130, 10, 60) gives max(70, 0, 50) = 70, which is over the tolerance of 64.
inline int channelDistance(QRgb p, QRgb q) {
    return std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                     std::abs(qBlue(p) - qBlue(q))});
}

inline const QRgb* row(const QImage& image, int y) {
    return reinterpret_cast<const QRgb*>(image.constScanLine(y));
}

// Whether the pixel p has a close match within one pixel of (x, y) in b: edges that the
// renderers put a fraction of a pixel apart still match.
bool matchesNearby(QRgb p, const QImage& b, int x, int y) {
    // Clamped to the picture, so a corner pixel has four candidates instead of nine.
    for (int ny = std::max(0, y - 1); ny <= std::min(b.height() - 1, y + 1); ++ny) {
        const QRgb* r = row(b, ny);
        for (int nx = std::max(0, x - 1); nx <= std::min(b.width() - 1, x + 1); ++nx)
            if (channelDistance(p, r[nx]) <= kChannelTolerance)
                return true;
    }
    return false;
}

// Pixels that differ (1), and of those the ones whose eight neighbours differ too (2): the
// inside of a shape drawn differently, not the outline of one drawn a little apart. Both
// pictures are RGB32 of one size.
std::vector<std::uint8_t> differenceMask(const QImage& a, const QImage& b) {
    const int w = a.width(), h = a.height();
    std::vector<std::uint8_t> mask(std::size_t(w) * h, 0);
    // Rows with at least one mark, so that the second pass can skip a row unless it and both rows
    // beside it have some.
    std::vector<bool> rowDiffers(h, false);
    for (int y = 0; y < h; ++y) {
        const QRgb* ra = row(a, y);
        const QRgb* rb = row(b, y);
        if (std::memcmp(ra, rb, std::size_t(w) * sizeof(QRgb)) == 0)
            continue;
        std::uint8_t* out = &mask[std::size_t(y) * w];
        for (int x = 0; x < w; ++x) {
            if (channelDistance(ra[x], rb[x]) <= kChannelTolerance)
                continue;
            // Asked both ways: where only b has a thin line, a's background pixel still finds a
            // match beside the line, but the line's own pixel finds none in a.
            if (!matchesNearby(ra[x], b, x, y) || !matchesNearby(rb[x], a, x, y)) {
                out[x] = 1;
                rowDiffers[y] = true;
            }
        }
    }
    // Pixels on the picture's border lack some neighbours and stay at 1. A solid 24 x 24 shape
    // missing from one picture leaves 22 x 22 = 484 pixels at 2.
    for (int y = 1; y + 1 < h; ++y) {
        if (!rowDiffers[y] || !rowDiffers[y - 1] || !rowDiffers[y + 1])
            continue;
        for (int x = 1; x + 1 < w; ++x) {
            bool all = true;
            // Tested against 0, not 1, because this pass writes into the mask it reads: neighbours
            // above and to the left may already be 2.
            for (int dy = -1; dy <= 1 && all; ++dy)
                for (int dx = -1; dx <= 1 && all; ++dx)
                    all = mask[std::size_t(y + dy) * w + x + dx] != 0;
            if (all)
                mask[std::size_t(y) * w + x] = 2;
        }
    }
    return mask;
}

}  // namespace

PictureDiff comparePictures(const QImage& a, const QImage& b) {
    PictureDiff diff;
    // Two null pictures have equal sizes too, hence the separate test. On this early return total
    // stays 0, so part() answers 1.0 and alike() false.
    diff.sameSize = !a.isNull() && a.size() == b.size();
    if (!diff.sameSize)
        return diff;
    const std::vector<std::uint8_t> mask = differenceMask(a.convertToFormat(QImage::Format_RGB32),
                                                          b.convertToFormat(QImage::Format_RGB32));
    diff.total = long(a.width()) * a.height();
    diff.differing = long(std::count(mask.begin(), mask.end(), 2));
    return diff;
}

QImage differencePicture(const QImage& a, const QImage& b) {
    QImage out = a.convertToFormat(QImage::Format_RGB32);
    // differenceMask indexes both pictures by the first one's size, so b is brought to a's size
    // beforehand.
    const QImage pb = b.convertToFormat(QImage::Format_RGB32)
                          .scaled(out.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The mask has to be complete before the loop below, which paints over the pixels it was made
    // from.
    const std::vector<std::uint8_t> mask = differenceMask(out, pb);
    for (int y = 0; y < out.height(); ++y) {
        auto* ro = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            const std::uint8_t m = mask[std::size_t(y) * out.width() + x];
            // Halved and lifted into 128 to 255, so black turns mid-grey and the red marks stand
            // out.
            const int grey = 128 + qGray(ro[x]) / 2;
            ro[x] = m == 2   ? qRgb(255, 0, 0)
                    : m == 1 ? qRgb(255, 170, 170)
                             : qRgb(grey, grey, grey);
        }
    }
    return out;
}

}  // namespace miraty::render
