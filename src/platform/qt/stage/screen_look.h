#pragma once
// QML singleton Look (import Miraty 1.0): how the screens draw for this run. `textScale` is
// the factor every text's size is multiplied by (1, or 1.3 for large text); screens and
// components write `font.pixelSize: 28 * Look.textScale`.
#include <QObject>

class QQmlEngine;

namespace miraty::platform::qt {

class ScreenLook : public QObject {
    Q_OBJECT
    Q_PROPERTY(double textScale READ textScale NOTIFY textScaleChanged)
  public:
    static constexpr double kLargeText = 1.3;

    // Registers the singleton once (module "Miraty" 1.0).
    static void registerType();
    // The text scale of the screens an engine makes (before its first screen).
    static void setTextScale(QQmlEngine& engine, double scale);

    double textScale() const { return textScale_; }

  signals:
    void textScaleChanged();

  private:
    static constexpr const char* kTextScaleProperty = "miratyTextScale";
    ScreenLook() = default;
    double textScale_ = 1;
};

}  // namespace miraty::platform::qt
