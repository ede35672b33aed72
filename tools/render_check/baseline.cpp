/*
 * Sorts each picture of a run into exempt, missing, same or differ, and leaves evidence on disk
 * for one that differs. A failed write is only reported and does not change the tally.
 */
#include "baseline.h"

#include <QDir>
#include <QFileInfo>
#include <cstdio>

#include "picture_diff.h"

namespace miraty::render {
namespace {

void save(const QImage& picture, const QString& file) {
    QDir().mkpath(QFileInfo(file).path());
    if (!picture.save(file))
        std::fprintf(stderr, "render check: cannot write %s\n", file.toUtf8().constData());
}

}  // namespace

// "loader" and "loader-2" are exempt, "loaders" is not.
bool exemptFromBaseline(const QString& screen) {
    return screen == "loader" || screen.startsWith("loader-");
}

void compareWithBaseline(const QString& kept, const QString& out, const QString& backend,
                         const QString& shape, const QString& screen, const QImage& picture,
                         BaselineTally& tally) {
    if (exemptFromBaseline(screen)) {
        ++tally.exempt;
        return;
    }
    const QString name = backend + "/" + shape + "/" + screen;
    // A kept file that exists but cannot be decoded also gives a null image, so it counts as
    // missing and passed() fails.
    const QImage before(kept + "/" + name + ".png");
    if (before.isNull()) {
        ++tally.missing;
        std::printf("no kept picture: %s\n", name.toUtf8().constData());
        std::fflush(stdout);
        return;
    }
    // Image equality also compares pixel formats, and a loaded PNG may have another format than
    // the drawn picture.
    const QImage a = before.convertToFormat(QImage::Format_RGB32);
    const QImage b = picture.convertToFormat(QImage::Format_RGB32);
    const bool same = backend == "software" ? a == b : comparePictures(a, b).alike();
    if (same) {
        ++tally.same;
        return;
    }
    ++tally.differ;
    save(b, out + "/against/" + name + ".png");
    // When the sizes differ, only the new picture is written.
    if (a.size() == b.size())
        save(differencePicture(b, a), out + "/against/" + name + ".difference.png");
    std::printf("differs from the kept picture: %s\n", name.toUtf8().constData());
    std::fflush(stdout);
}

}  // namespace miraty::render
