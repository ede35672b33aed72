#include "stage_driver.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointingDevice>
#include <QTimer>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/qt/qt_item.h"

namespace miraty::test {
namespace {

std::string makeTempRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "miraty-stage-XXXXXX").string();
    if (!mkdtemp(pattern.data()))
        return {};
    return pattern;
}

}  // namespace

void ensureGuiApplication() {
    if (QCoreApplication::instance())
        return;
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "miraty-tests";
    static char* argv[] = {name, nullptr};
    new QGuiApplication(argc, argv);  // lives as long as the process
}

StageDriver::StageDriver() : StageDriver(Options{}) {}

StageDriver::StageDriver(Options options) : options_(std::move(options)) {
    ensureGuiApplication();
    tempRoot_ = makeTempRoot();
    dirs_.install =
        options_.installDir.empty() ? std::string(MIRATY_SHARE_DIR) : options_.installDir;
    dirs_.appStorage = tempRoot_ + "/storage/";
    dirs_.removableRoots = {tempRoot_ + "/removable1/", tempRoot_ + "/removable2/"};
    std::filesystem::create_directories(dirs_.appStorage);
    platform::qt::QtRuntimeOptions runtimeOptions;
    runtimeOptions.manualClock = true;
    runtimeOptions.caCertificate = options_.caCertificate;
    runtimeOptions.screenshotDir = options_.screenshotDir;
    runtime_ = std::make_unique<platform::qt::QtRuntime>(dirs_, runtimeOptions);
    runtime_->system().setExitAction([] {});  // tests read exited() instead
}

StageDriver::~StageDriver() {
    runtime_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    std::error_code ignored;
    if (!tempRoot_.empty())
        std::filesystem::remove_all(tempRoot_, ignored);
}

void StageDriver::advance(int ms) {
    loop().advance(ms);
}

void StageDriver::displayUpdates(int n) {
    for (int i = 0; i < n; ++i)
        loop().displayUpdate();
}

bool StageDriver::processUntil(const std::function<bool()>& pred, int realTimeoutMs) {
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        loop().processEvents();
        if (pred())
            return true;
        if (clock.elapsed() > realTimeoutMs)
            return false;
        QEventLoop wait;
        QTimer::singleShot(5, &wait, &QEventLoop::quit);
        wait.exec();
    }
}

std::optional<QPointF> StageDriver::centreOf(const std::string& name) {
    platform::ItemPtr item = stage().item(name);
    QQuickItem* quick = platform::qt::quickItemOf(item.get());
    if (!quick || !stage().isOnStage(quick))
        return std::nullopt;
    return stage().stageCentreOf(quick);
}

void StageDriver::sendMouse(int type, QPointF stagePoint) {
    QQuickWindow* window = stage().window();
    const QPointF local = stage().stageToWindow(stagePoint);
    const auto eventType = static_cast<QEvent::Type>(type);
    const Qt::MouseButton button = eventType == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons =
        eventType == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent event(eventType, local, local, window->mapToGlobal(local), button, buttons,
                      Qt::NoModifier, QPointingDevice::primaryPointingDevice());
    QCoreApplication::sendEvent(window, &event);
    loop().processEvents();
}

void StageDriver::pressAt(QPointF p) {
    sendMouse(QEvent::MouseButtonPress, p);
}
void StageDriver::moveTo(QPointF p) {
    sendMouse(QEvent::MouseMove, p);
}
void StageDriver::releaseAt(QPointF p) {
    sendMouse(QEvent::MouseButtonRelease, p);
}

bool StageDriver::press(const std::string& name, double dx, double dy) {
    const std::optional<QPointF> centre = centreOf(name);
    if (!centre)
        return false;
    pressAt(*centre + QPointF(dx, dy));
    return true;
}

bool StageDriver::release(const std::string& name, double dx, double dy) {
    const std::optional<QPointF> centre = centreOf(name);
    if (!centre)
        return false;
    releaseAt(*centre + QPointF(dx, dy));
    return true;
}

bool StageDriver::tap(const std::string& name, double dx, double dy) {
    const std::optional<QPointF> centre = centreOf(name);
    if (!centre)
        return false;
    const QPointF at = *centre + QPointF(dx, dy);
    pressAt(at);
    releaseAt(at);
    return true;
}

void StageDriver::backKey() {
    QQuickWindow* window = stage().window();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &down);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(window, &up);
    loop().processEvents();
}

void StageDriver::swipe(int direction) {
    const QPointF from(platform::qt::QtStage::kWidth / 2, platform::qt::QtStage::kHeight / 2);
    const QPointF step = direction == 0 ? QPointF(0, 50) : QPointF(50.0 * direction, 0);
    pressAt(from);
    for (int i = 1; i <= 4; ++i)
        moveTo(from + step * i);
    releaseAt(from + step * 4);
}

}  // namespace miraty::test
