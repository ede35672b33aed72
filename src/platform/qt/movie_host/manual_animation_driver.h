#pragma once
// Drives Qt Quick's animations from the display updates a movie host is given, not from the
// wall clock: every animation of the host's movie advances by one display update per step, and
// runs inside the step's caller (so inside the movie's script watch).
//
// It also tells whether Qt's animation clock has any timer (an animation, a Timer, a
// Behavior's or a flick's motion), so that while it has none the updates that change nothing
// can be held back. The clock starts and stops its timers on calls posted to itself, and once
// its last timer is gone it stops its driver.
//
// The clock counts a timer started from rest from a time of 0: this driver's time starts again
// from 0 then, so a new animation starts where it should rather than as far on as the time the
// movie has played.
#include <QAnimationDriver>

namespace miraty::platform::qt {

class ManualAnimationDriver : public QAnimationDriver {
  public:
    ManualAnimationDriver();  // installs itself; the application must exist
    ~ManualAnimationDriver() override;

    void step(int milliseconds);
    qint64 elapsed() const override { return elapsed_ - restart_; }

    // Whether the animation clock may have a timer running (or about to run).
    bool timersRunning() const { return timers_; }

  protected:
    void stop() override;
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    qint64 elapsed_ = 0;
    qint64 restart_ = 0;    // elapsed_ when the clock last started from rest
    bool atRest_ = true;    // the clock has no timers and counts from 0 when it next starts
    bool timers_ = false;   // the clock may have timers (or will have: one was asked for)
    bool stopped_ = false;  // the clock stopped this driver during the call being delivered
    QEvent* delivering_ = nullptr;
};

}  // namespace miraty::platform::qt
