/*
 * Moves the stage to one screen at a time and hands out what is then shown: its named items, its
 * QML warnings and a picture of the window. The engine's warnings signal fills a single list,
 * which each show() empties before it moves, so the list belongs to the latest showing.
 * readBuiltTimeline() needs no stage: it parses the timeline text straight from the Qt resources.
 */
#include "screen_probe.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QQmlEngine>
#include <QQmlError>
#include <QQuickWindow>
#include <functional>
#include <sstream>

#include "platform/qt/loop/qt_resources.h"

namespace miraty::test {

ScreenProbe::ScreenProbe() : driver_(std::make_unique<StageDriver>()) {
    // The lambda holds this, so a probe has to stay at the address where it was built.
    QObject::connect(&stage().engine(), &QQmlEngine::warnings,
                     [this](const QList<QQmlError>& list) {
                         for (const QQmlError& error : list)
                             warnings_.append(error.toString());
                     });
}

void ScreenProbe::show(int position) {
    // Cleared before the move, because loading the screen can already raise warnings.
    warnings_.clear();
    stage().gotoPositionAndStop(position);
    driver_->displayUpdates(1);
}

void ScreenProbe::show(const std::string& label) {
    warnings_.clear();
    stage().gotoAndStop(label);
    driver_->displayUpdates(1);
}

QQuickItem* ScreenProbe::item(const std::string& name) {
    return platform::qt::QtStage::findNamed(stage().currentScreen(), name);
}

std::vector<QQuickItem*> ScreenProbe::itemsStartingWith(const std::string& prefix) {
    std::vector<QQuickItem*> found;
    // Goes depth first, a parent before its children, and also searches below an item that
    // matched.
    std::function<void(QQuickItem*)> visit = [&](QQuickItem* at) {
        for (QQuickItem* child : at->childItems()) {
            if (child->objectName().startsWith(QString::fromStdString(prefix)))
                found.push_back(child);
            visit(child);
        }
    };
    if (QQuickItem* screen = stage().currentScreen())
        visit(screen);
    return found;
}

void ScreenProbe::saveScreenshot(const std::string& name) {
    const QString dir = qEnvironmentVariable("MIRATY_SCREENS_IMG_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    stage().window()->grabWindow().save(dir + "/" + QString::fromStdString(name) + ".png");
}

std::vector<TimelineLine> readBuiltTimeline() {
    std::vector<TimelineLine> lines;
    QFile file(QString(platform::qt::kScreensResource) + "timeline.txt");
    file.open(QIODevice::ReadOnly);
    std::istringstream in(file.readAll().toStdString());
    std::string text;
    while (std::getline(in, text)) {
        if (text.empty() || text[0] == '#')
            continue;
        std::istringstream fields(text);
        TimelineLine line;
        // A line with fewer than three fields, or a count that is not a number, is dropped
        // silently.
        if (fields >> line.label >> line.count >> line.file)
            lines.push_back(line);
    }
    return lines;
}

}  // namespace miraty::test
