#pragma once
// A run's pictures compared with the pictures an earlier run kept (--keep-all): software
// pictures pixel for pixel, OpenGL ones within the tolerance between the renderers
// (picture_diff.h), the player's pictures exempt (its movie plays on between two runs).
#include <QImage>
#include <QString>

namespace miraty::render {

struct BaselineTally {
    int same = 0;
    int differ = 0;
    int missing = 0;  // no kept picture of that screen
    int exempt = 0;
    bool passed() const { return differ == 0 && missing == 0 && same > 0; }
};

// Whether the screen's pictures are exempt from the comparison.
bool exemptFromBaseline(const QString& screen);

// Compares picture (drawn by backend) with kept/<backend>/<shape>/<screen>.png; one that
// differs is written to out/against/<backend>/<shape>/<screen>.png with
// <screen>.difference.png beside it.
void compareWithBaseline(const QString& kept, const QString& out, const QString& backend,
                         const QString& shape, const QString& screen, const QImage& picture,
                         BaselineTally& tally);

}  // namespace miraty::render
