#pragma once
// The runtime around the app: storage permission (granted unless a test refuses it), ending
// the app, memory collection and random numbers.
#include <QPointer>
#include <QQmlEngine>
#include <functional>
#include <random>
#include <string>

#include "platform/system.h"

namespace miraty::platform::qt {

class QtEventLoop;

class QtSystem : public platform::System {
  public:
    QtSystem(QtEventLoop& loop, QQmlEngine* engine);

    bool storagePermissionGranted() const override { return granted_; }
    void requestStoragePermission(std::function<void(const std::string&)> onResult) override;
    void exitApp() override;
    void collectGarbage() override;
    double random() override;

    // --- tests ---
    // Refused: not granted, and a request answers with this status (e.g. "denied").
    void refusePermission(const std::string& status);
    // Replaces what exitApp does (default: QCoreApplication::exit(0)).
    void setExitAction(std::function<void()> action) { exitAction_ = std::move(action); }
    bool exited() const { return exited_; }
    void setRandomSeed(unsigned seed) { random_.seed(seed); }

  private:
    QtEventLoop& loop_;
    QPointer<QQmlEngine> engine_;
    bool granted_ = true;
    std::string refusal_ = "denied";
    bool exited_ = false;
    std::function<void()> exitAction_;
    std::mt19937 random_{std::random_device{}()};
};

}  // namespace miraty::platform::qt
