#pragma once
// Drives Qt Quick's animations from the display updates a movie host is given, not from the
// wall clock: every animation of the host's movie advances by one display update per step, and
// runs inside the step's caller (so inside the movie's script watch).
#include <QAnimationDriver>

namespace miraty::platform::qt {

class ManualAnimationDriver : public QAnimationDriver {
  public:
    ManualAnimationDriver();  // installs itself
    ~ManualAnimationDriver() override;

    void step(int milliseconds);
    qint64 elapsed() const override { return elapsed_; }

  private:
    qint64 elapsed_ = 0;
};

}  // namespace miraty::platform::qt
