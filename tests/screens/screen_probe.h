#pragma once
// Shows screens of the built install directory on the offscreen stage and looks at their items.
#include <QQuickItem>
#include <QStringList>
#include <memory>
#include <string>
#include <vector>

#include "support/stage_driver.h"

namespace miraty::test {

class ScreenProbe {
  public:
    ScreenProbe();

    StageDriver& driver() { return *driver_; }
    platform::qt::QtStage& stage() { return driver_->stage(); }

    // Shows a timeline position (from 1) or a label and lets one display update pass. Clears
    // and then collects the QML warnings of that showing.
    void show(int position);
    void show(const std::string& label);
    const QStringList& warnings() const { return warnings_; }

    // Named item of the shown screen (dotted names), or nullptr.
    QQuickItem* item(const std::string& name);
    // Every item of the shown screen whose name begins with prefix.
    std::vector<QQuickItem*> itemsStartingWith(const std::string& prefix);

    // Saves a picture of the window when MIRATY_SCREENS_IMG_DIR names a folder.
    void saveScreenshot(const std::string& name);

  private:
    std::unique_ptr<StageDriver> driver_;
    QStringList warnings_;
};

// Lines of the built timeline: label ("-" for none), count, file.
struct TimelineLine {
    std::string label;
    int count = 0;
    std::string file;
};
std::vector<TimelineLine> readBuiltTimeline();

}  // namespace miraty::test
