#pragma once
// One loaded movie: its bundle registered under a resource root of its own, a QML engine of
// its own behind the sandbox and the watchdog, its own bridge to the host, and the Movie root
// it made, inside a scene (a window) of its own. Destroying the session destroys the movie,
// its scene, the engine and the bundle's registration, in that order.
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "platform/files.h"
#include "platform/movie.h"
#include "platform/qt/movies/movie_watchdog.h"

class QQmlComponent;
class QQmlEngine;
class QQuickItem;

namespace miraty::platform::qt {

class MovieHostBridge;
class MovieItem;
class MovieSandbox;
class MovieScene;
struct MovieHostLink;

// What a session is made with besides its bytes.
struct MovieSessionLinks {
    std::shared_ptr<const MovieHostLink> host;       // nullptr: no host
    const platform::MovieDisplay* caller = nullptr;  // the display the movie is shown in
    std::shared_ptr<MovieWatchdog> watchdog;         // nullptr: scripts are not watched
};

class MovieSession {
  public:
    // root: a resource root used by no other session ("/movie/17").
    MovieSession(Bytes bytes, QString root, MovieSessionLinks links);
    ~MovieSession();
    MovieSession(const MovieSession&) = delete;
    MovieSession& operator=(const MovieSession&) = delete;

    // Makes the scene; done(true) once the Movie root exists, done(false) after a diagnostic
    // line when the bundle, the scene or its root is refused, or a script ran past the
    // watchdog's limit. done may run before start returns.
    void start(std::function<void(bool)> done);
    // Runs once, on a later turn of the event loop, after the watchdog stopped the shown movie
    // (a script ran too long, or it made objects from text).
    void setOnRunaway(std::function<void()> onRunaway) { onRunaway_ = std::move(onRunaway); }

    // Runs fn as work of this movie (watched like its scripts).
    template <class Fn>
    void run(Fn&& fn) {
        MovieWatchdog::Scope scope(links_.watchdog.get(), engine_);
        fn();
    }
    // Calls of the host from now on are ignored.
    void cutOffHost();
    int hostCalls() const;

    MovieItem* movie() const;
    // The movie's own scene (nullptr until the movie is made).
    MovieScene* scene() const { return scene_.get(); }

  private:
    void finish();
    void fail(const std::string& why);
    void stopped(const std::string& why);

    Bytes bytes_;
    QString root_;
    MovieSessionLinks links_;
    bool registered_ = false;
    bool started_ = false;  // the scene exists and done(true) has run
    std::unique_ptr<MovieSandbox> sandbox_;
    std::unique_ptr<MovieHostBridge> bridge_;
    QQmlEngine* engine_ = nullptr;
    QQmlComponent* component_ = nullptr;
    QPointer<QObject> object_;
    std::unique_ptr<MovieScene> scene_;
    std::function<void(bool)> done_;
    std::function<void()> onRunaway_;
};

}  // namespace miraty::platform::qt
