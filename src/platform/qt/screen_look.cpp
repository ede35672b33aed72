/*
 * Gives QML a Look singleton whose text scale is copied from one process-wide value when an engine
 * first asks for it.
 */
#include "platform/qt/screen_look.h"

#include <QQmlEngine>

namespace miraty::platform::qt {
namespace {

double& currentScale() {
    static double scale = 1;
    return scale;
}

}  // namespace

void ScreenLook::registerType() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // one object per engine, made when its first screen asks
    qmlRegisterSingletonType<ScreenLook>("Miraty", 1, 0, "Look",
                                         [](QQmlEngine*, QJSEngine*) -> QObject* {
                                             auto* look = new ScreenLook();
                                             look->textScale_ = currentScale();
                                             return look;
                                         });
}

// A Look that already exists keeps the scale it copied, so set this before the engine's first
// screen asks for one.
void ScreenLook::setTextScale(double scale) {
    currentScale() = scale;
}

}  // namespace miraty::platform::qt
