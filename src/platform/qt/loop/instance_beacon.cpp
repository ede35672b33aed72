/*
 * Lets a second copy reach the first over a local socket whose name both derive from the storage
 * folder. The first raises its windows on receiving the ask byte, then sends the byte back, which
 * tells the second that it was answered.
 */
#include "platform/qt/loop/instance_beacon.h"

#include <QGuiApplication>
#include <QLocalSocket>
#include <QWindow>

#include "platform/digest.h"
#include "platform/trace.h"

namespace miraty::platform::qt {
namespace {

constexpr const char* kTag = "app";
constexpr char kAsk = 'f';

// One name per storage folder, the same in every copy.
QString beaconName(const std::string& storageDir) {
    // The digest is of the path's bytes as given, so both copies must spell the folder the same
    // way to meet.
    return QStringLiteral("miraty-") +
           QString::fromStdString(sha256Hex(storageDir.data(), storageDir.size()).substr(0, 24));
}

}  // namespace

InstanceBeacon::InstanceBeacon(const std::string& storageDir) {
    const QString name = beaconName(storageDir);
    QLocalServer::removeServer(name);  // left by a killed holder: this copy holds the lock now
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_.listen(name)) {
        trace(kTag, "no beacon for later copies: " + server_.errorString().toStdString());
        return;
    }
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
                if (socket->readAll().contains(kAsk))
                    comeForward();
                socket->write(&kAsk, 1);
                // The close waits until the written byte has gone out; the disconnected signal
                // then deletes the socket.
                socket->disconnectFromServer();
            });
        }
    });
}

void InstanceBeacon::comeForward() {
    trace(kTag, "another copy was started on this storage: this one comes forward");
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (!window->isVisible())
            continue;
        // Only the minimized bit is cleared, so a window minimized while maximized comes back
        // maximized.
        if (window->windowStates() & Qt::WindowMinimized)
            window->setWindowStates(window->windowStates() & ~Qt::WindowMinimized);
        window->raise();
        window->requestActivate();
    }
}

bool InstanceBeacon::askToComeForward(const std::string& storageDir, int timeoutMs) {
    QLocalSocket socket;
    socket.connectToServer(beaconName(storageDir));
    // The waits block without an event loop. Each has the full limit, so 1000 can mean up to about
    // 2000 ms in all.
    if (!socket.waitForConnected(timeoutMs))
        return false;
    socket.write(&kAsk, 1);
    socket.flush();
    return socket.waitForReadyRead(timeoutMs) && socket.readAll().contains(kAsk);
}

}  // namespace miraty::platform::qt
