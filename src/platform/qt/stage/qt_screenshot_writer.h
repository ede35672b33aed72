#pragma once
// Writes a picture of the window each time the shown screen changes: "<dir>/<NNN>-<name>.png",
// NNN counting from 001. The name is the current label; the start-up screens, which carry no
// label, are named after their screen file, and a group of unlabelled positions (the splash
// run) is pictured once, at its middle position. The picture is taken right after the next
// display update, so it shows the screen as that update's handlers left it (the loading
// percentage set, the splash taken off the main menu).
#include <QObject>
#include <string>

namespace miraty::platform::qt {

class QtStage;

class QtScreenshotWriter : public QObject {
    Q_OBJECT
  public:
    QtScreenshotWriter(QtStage& stage, std::string dir, QObject* parent = nullptr);

  private:
    void onPositionShown(int position);
    // The picture's name for a position, or "" when the position is not pictured.
    std::string pictureName(int position) const;
    void capture(const std::string& name);

    QtStage& stage_;
    std::string dir_;
    std::string lastName_;
    std::string pendingName_;
    int count_ = 0;  // pictures written so far
};

}  // namespace miraty::platform::qt
