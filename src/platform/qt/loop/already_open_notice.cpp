/*
 * Builds a small window from QML text held in the program, puts the message into it and runs the
 * event loop until a timer quits it. Two timers set before the loop starts drive the rest: one
 * takes the picture, the other ends the loop, whose exit code is returned.
 */
#include "platform/qt/loop/already_open_notice.h"

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <memory>

namespace miraty::platform::qt {
namespace {

constexpr const char* kNoticeQml = R"(
import QtQuick
import Miraty
Rectangle {
    property string message
    color: "#121a36"
    width: 800
    height: 240
    Rectangle {
        anchors.centerIn: parent
        width: 640
        height: 130
        radius: 24
        color: "#fffaf0"
        border.color: "#f08a24"
        border.width: 5
        PersianDisplayText {
            anchors.centerIn: parent
            width: parent.width - 40
            height: parent.height - 30
            horizontalAlignment: Qt.AlignHCenter
            text: message
        }
    }
}
)";

// A picture of the notice for headless runs, beside the app's screen pictures.
void writePicture(QQuickView& view) {
    const char* dir = std::getenv("MIRATY_SCREENSHOT_DIR");
    if (dir == nullptr || *dir == '\0')
        return;
    QDir().mkpath(QString::fromUtf8(dir));
    view.grabWindow().save(QDir(QString::fromUtf8(dir)).filePath("already-open.png"));
}

}  // namespace

int showAlreadyOpenNotice(int shownMs) {
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    view.setTitle(QStringLiteral("Miraty"));
    QQmlComponent component(view.engine());
    component.setData(QByteArray(kNoticeQml), QUrl());
    std::unique_ptr<QObject> root(component.create());
    // When the QML cannot be created, or its root is no visual item, the window still opens
    // without content and the quit timer is still set, so the caller gets its exit code.
    if (auto* item = qobject_cast<QQuickItem*>(root.get())) {
        item->setProperty("message", QString::fromUtf8(kAlreadyOpenMessage));
        view.setContent(QUrl(), &component, item);
        root.release();  // the view owns it now
    }
    view.resize(800, 240);
    view.show();
    view.raise();
    view.requestActivate();
    // Half of shownMs caps the delay, so the picture comes before the quit: 3000 gives 500 ms, 600
    // gives 300 ms.
    QTimer::singleShot(std::min(500, shownMs / 2), &view, [&view] { writePicture(view); });
    QTimer::singleShot(shownMs, qApp, &QCoreApplication::quit);
    return QGuiApplication::exec();
}

}  // namespace miraty::platform::qt
