#include "platform/qt/qt_screenshot_writer.h"

#include <QDir>
#include <QImage>

#include "platform/qt/qt_stage.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

QtScreenshotWriter::QtScreenshotWriter(QtStage& stage, std::string dir, QObject* parent)
    : QObject(parent), stage_(stage), dir_(std::move(dir)) {
    QDir().mkpath(QString::fromStdString(dir_));
    // The label changes once the new screen's set-up script has run: the picture shows the
    // screen as set up (drawn now, so a quick second jump cannot overtake it).
    connect(&stage_, &QtStage::labelChanged, this,
            [this](const QString& label) { capture(label); });
}

void QtScreenshotWriter::capture(const QString& label) {
    if (!stage_.window())
        return;
    const QImage image = stage_.window()->grabWindow();
    QString safe = label.isEmpty() ? QStringLiteral("-") : label;
    for (QChar& c : safe)
        if (!c.isLetterOrNumber() && c != '_' && c != '-')
            c = '_';
    const QString path = QString::fromStdString(dir_) +
                         QStringLiteral("/%1-%2.png").arg(count_ + 1, 3, 10, QChar('0')).arg(safe);
    if (image.isNull() || !image.save(path)) {
        trace("screenshot", "cannot write " + path.toStdString());
        return;
    }
    ++count_;
    trace("screenshot", path.toStdString());
}

}  // namespace miraty::platform::qt
