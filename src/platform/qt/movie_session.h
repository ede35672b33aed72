#pragma once
// One loaded movie: its bundle registered under a resource root of its own, a QML engine of
// its own behind the sandbox, and the Movie root it made. Destroying the session destroys the
// scene, the engine and the bundle's registration, in that order.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/files.h"

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace miraty::platform::qt {

class MovieHostBridge;
class MovieItem;
class MovieSandbox;

class MovieSession {
  public:
    // root: a resource root used by no other session ("/movie/17").
    MovieSession(Bytes bytes, QString root, MovieHostBridge* host);
    ~MovieSession();
    MovieSession(const MovieSession&) = delete;
    MovieSession& operator=(const MovieSession&) = delete;

    // Makes the scene; done(true) once the Movie root exists, done(false) after a diagnostic
    // line when the bundle, the scene or its root is refused. done may run before start returns.
    void start(std::function<void(bool)> done);

    MovieItem* movie() const;

  private:
    void finish();
    void fail(const std::string& why);

    Bytes bytes_;
    QString root_;
    MovieHostBridge* host_;
    bool registered_ = false;
    std::unique_ptr<MovieSandbox> sandbox_;
    QQmlEngine* engine_ = nullptr;
    QQmlComponent* component_ = nullptr;
    QPointer<QObject> object_;
    std::function<void(bool)> done_;
};

}  // namespace miraty::platform::qt
