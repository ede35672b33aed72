#pragma once
// Writes a picture of the window each time the current label changes, once the new screen has
// been drawn: "<dir>/<NNN>-<label>.png", NNN counting from 001.
#include <QObject>
#include <QString>
#include <string>

namespace miraty::platform::qt {

class QtStage;

class QtScreenshotWriter : public QObject {
    Q_OBJECT
  public:
    QtScreenshotWriter(QtStage& stage, std::string dir, QObject* parent = nullptr);
    int written() const { return count_; }

  private:
    void capture(const QString& label);

    QtStage& stage_;
    std::string dir_;
    int count_ = 0;
};

}  // namespace miraty::platform::qt
