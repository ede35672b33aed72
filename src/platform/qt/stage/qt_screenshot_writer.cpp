/*
 * Turns the stage's positionShown signal into at most one PNG for a run of shown positions with
 * the same name. The position is named first; an empty name, or the one used last, ends the matter
 * there. Otherwise a handler is attached to the display update, which posts the capture with the
 * name copied into it. The last name and the count of written pictures carry over from one
 * position to the next.
 */
#include "platform/qt/stage/qt_screenshot_writer.h"

#include <QDir>
#include <QImage>
#include <QString>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/qt/stage/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

constexpr const char* kUpdateKey = "screenshot";

std::string fileStem(const std::string& file) {
    const std::size_t slash = file.find_last_of('/');
    std::string stem = slash == std::string::npos ? file : file.substr(slash + 1);
    const std::size_t dot = stem.rfind('.');
    return dot == std::string::npos ? stem : stem.substr(0, dot);
}

// Number of positions of the group that holds position (consecutive positions of one file).
int groupSize(const QtTimeline& timeline, int position) {
    const TimelinePosition* at = timeline.at(position);
    int last = position;
    while (const TimelinePosition* next = timeline.at(last + 1)) {
        if (next->file != at->file || next->indexInGroup != timeline.at(last)->indexInGroup + 1)
            break;
        ++last;
    }
    // The index counts from 1: at index 2 with three more positions following in the run, the size
    // is 2 + 3 = 5.
    return at->indexInGroup + (last - position);
}

}  // namespace

QtScreenshotWriter::QtScreenshotWriter(QtStage& stage, std::string dir, QObject* parent)
    : QObject(parent), stage_(stage), dir_(std::move(dir)) {
    QDir().mkpath(QString::fromStdString(dir_));
    connect(&stage_, &QtStage::positionShown, this,
            [this](int position) { onPositionShown(position); });
}

std::string QtScreenshotWriter::pictureName(int position) const {
    const std::string label = stage_.currentLabel();
    if (!label.empty())
        return label;
    const TimelinePosition* at = stage_.timeline().at(position);
    if (!at)
        return "";
    const int size = groupSize(stage_.timeline(), position);
    // A group of 5 is pictured at index 3, one of 4 at (4 + 1) / 2 = 2; its other positions get no
    // name.
    if (size > 1 && at->indexInGroup != (size + 1) / 2)
        return "";
    return fileStem(at->file);
}

void QtScreenshotWriter::onPositionShown(int position) {
    const std::string name = pictureName(position);
    if (name.empty() || name == lastName_)
        return;
    lastName_ = name;
    pendingName_ = name;
    // Platform work runs before the logic's handlers of an update; the posted capture runs
    // once the whole update is done.
    stage_.loop().attachPlatformUpdate(kUpdateKey, [this] {
        // Detaching inside the handler makes it run once. The name is read here, so a position
        // shown since the attaching gives its own.
        stage_.loop().detachPlatformUpdate(kUpdateKey);
        stage_.loop().post([this, name = pendingName_] { capture(name); });
    });
}

void QtScreenshotWriter::capture(const std::string& name) {
    if (!stage_.window())
        return;
    const QImage image = stage_.window()->grabWindow();
    QString safe = QString::fromStdString(name);
    // A slash in a label would otherwise point into another folder: "a/b c" becomes "a_b_c".
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != '_' && c != '-')
            c = '_';
    const QString path = QString::fromStdString(dir_) +
                         QStringLiteral("/%1-%2.png").arg(count_ + 1, 3, 10, QChar('0')).arg(safe);
    if (image.isNull() || !image.save(path)) {
        trace("screenshot", "cannot write " + path.toStdString());
        return;
    }
    // Counted only once written, so a failed picture leaves no gap in the numbers.
    ++count_;
    trace("screenshot", path.toStdString());
}

}  // namespace miraty::platform::qt
