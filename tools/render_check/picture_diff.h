#pragma once
// Compares two pictures of one screen drawn by different renderers.
#include <QImage>

namespace miraty::render {

// A pixel differs when one of its channels differs by more than this (out of 255) from the
// other picture's pixel at the same place and from all of that pixel's neighbours (and the
// same the other way round): antialiasing, gradient dithering and edges a fraction of a pixel
// apart stay within it, a missing or misplaced shape does not.
inline constexpr int kChannelTolerance = 64;
// Pictures are alike while at most this part of their pixels differ together with all their
// neighbours (a 24 x 24 shape missing from a 1280 x 720 picture is 0.05 %; the outlines of
// text and shapes that the renderers draw a little apart do not count).
inline constexpr double kAreaTolerance = 0.0001;

struct PictureDiff {
    bool sameSize = false;
    long differing = 0;  // differing pixels whose neighbours all differ
    long total = 0;
    double part() const { return total ? double(differing) / double(total) : 1.0; }
    bool alike() const { return sameSize && part() <= kAreaTolerance; }
};

PictureDiff comparePictures(const QImage& a, const QImage& b);

// a faded to grey, the pixels that differ from b in red (light red on outlines).
QImage differencePicture(const QImage& a, const QImage& b);

}  // namespace miraty::render
