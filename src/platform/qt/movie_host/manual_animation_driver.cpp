#include "platform/qt/movie_host/manual_animation_driver.h"

namespace miraty::platform::qt {

ManualAnimationDriver::ManualAnimationDriver() {
    install();
}

ManualAnimationDriver::~ManualAnimationDriver() {
    uninstall();
}

void ManualAnimationDriver::step(int milliseconds) {
    elapsed_ += milliseconds;
    advance();
}

}  // namespace miraty::platform::qt
