#include "platform/qt/stage/screen_look.h"

#include <QQmlEngine>

namespace miraty::platform::qt {

void ScreenLook::registerType() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // one object per engine, made when its first screen asks, from what its engine carries
    qmlRegisterSingletonType<ScreenLook>(
        "Miraty", 1, 0, "Look", [](QQmlEngine* engine, QJSEngine*) -> QObject* {
            auto* look = new ScreenLook();
            const QVariant scale = engine->property(kTextScaleProperty);
            look->textScale_ = scale.isValid() ? scale.toDouble() : 1.0;
            return look;
        });
}

void ScreenLook::setTextScale(QQmlEngine& engine, double scale) {
    engine.setProperty(kTextScaleProperty, scale);
}

}  // namespace miraty::platform::qt
