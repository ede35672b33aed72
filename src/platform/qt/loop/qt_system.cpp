/*
 * Answers the app's runtime requests: a permission request gets a posted answer built from two
 * fields a test can change, exit goes to a replaceable action, and garbage collection goes to the
 * QML engine while that exists.
 */
#include "platform/qt/loop/qt_system.h"

#include <QCoreApplication>

#include "platform/qt/loop/qt_event_loop.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

QtSystem::QtSystem(QtEventLoop& loop, QQmlEngine* engine) : loop_(loop), engine_(engine) {}

void QtSystem::requestStoragePermission(std::function<void(const std::string&)> onResult) {
    // Fixed now, so a refusal set after this call does not change the answer already posted.
    const std::string status = granted_ ? "granted" : refusal_;
    loop_.post([onResult = std::move(onResult), status] {
        if (onResult)
            onResult(status);
    });
}

void QtSystem::exitApp() {
    trace("system", "exit");
    exited_ = true;
    if (exitAction_) {
        exitAction_();
    } else {
        QCoreApplication::exit(0);
    }
}

void QtSystem::collectGarbage() {
    if (engine_)
        engine_->collectGarbage();
}

double QtSystem::random() {
    return std::uniform_real_distribution<double>(0.0, 1.0)(random_);
}

void QtSystem::refusePermission(const std::string& status) {
    granted_ = false;
    refusal_ = status;
}

}  // namespace miraty::platform::qt
