#pragma once
// Keeps movie scripts from freezing the app. Movies run on the one event thread; every piece of
// a movie's work (making its scene, a frame, play and stop, an event to one of its objects: a
// timer, a tap) runs inside a Scope of its engine. A thread of the watchdog interrupts the
// engine (QJSEngine::setInterrupted) once one scope has run longer than the limit; the script
// aborts, the scope ends, and the movie's runaway handler runs on a later turn of the event
// loop. Calls from a movie into the app run in a Scope without engine and do not count.
// An interrupted engine stays interrupted: its movie is meant to be dropped.
//
// The watchdog also stops a movie that makes objects from text (Qt.createQmlObject, by any
// spelling: the object is caught when it is given its parent), restores the application's name
// and version when a movie's script changes them, and never lets a picture grab's result reach
// a script (the app takes its own pictures from the window, never from an item).
//
// Qt Quick's animations are advanced for every movie at once (a tick of the animation clock, a
// frame of the app's window): that work runs inside a scope of every watched movie, and when
// it runs past the limit (a loop in a NumberAnimation's handler, a ScriptAction, a Behavior)
// every watched movie is stopped.
#include <QObject>
#include <QStringList>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

class QQmlEngine;

namespace miraty::platform::qt {

class MovieWatchdog : public QObject {
  public:
    static constexpr int kScriptLimitMs = 2000;

    explicit MovieWatchdog(int limitMs = kScriptLimitMs);
    ~MovieWatchdog() override;
    MovieWatchdog(const MovieWatchdog&) = delete;
    MovieWatchdog& operator=(const MovieWatchdog&) = delete;

    // Watches engine until forget(); onStopped(why) runs once, on the event thread, after a
    // script of engine was interrupted (it ran too long, or made objects from text) and has
    // returned.
    void watch(QQmlEngine& engine, std::function<void(const std::string&)> onStopped);
    void forget(QQmlEngine& engine);
    bool interrupted(QQmlEngine& engine) const;
    // Stops engine's movie now for the given reason, as if its script had run too long.
    void stopMovie(QQmlEngine& engine, const std::string& why) { stop(&engine, why); }
    // Why engine was interrupted ("" when it was not).
    std::string reason(QQmlEngine& engine) const;
    int limitMs() const { return limitMs_; }

    // Work of engine's movie on the event thread from construction to destruction (nullptr: the
    // app's own work on a movie's behalf, which the movie's time does not include).
    class Scope {
      public:
        struct EveryMovie {};
        Scope(MovieWatchdog* watchdog, QQmlEngine* engine);
        // Work that may run the script of any watched movie.
        Scope(MovieWatchdog* watchdog, EveryMovie);
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

      private:
        MovieWatchdog* watchdog_;
    };

  protected:
    // Events to a watched movie's objects are delivered inside a scope of its engine.
    bool eventFilter(QObject* receiver, QEvent* event) override;

  private:
    using Clock = std::chrono::steady_clock;
    struct Entry {
        QQmlEngine* engine;  // nullptr: the app's work, or every movie's
        Clock::time_point since;
        std::uint64_t id;
        bool everyMovie = false;

        bool movieWork() const { return engine || everyMovie; }
    };
    void enter(QQmlEngine* engine, bool everyMovie = false);
    void leave();
    // Interrupts engine now (event thread) for the given reason.
    void stop(QQmlEngine* engine, const std::string& why);
    void reportLater(QQmlEngine* engine);
    bool inMovieScope() const;
    void keepApplicationNames();
    void watchLoop();
    // Whether the top of the stack is movie work that may still be interrupted.
    bool topRunsUnstopped() const;
    void interruptForTime(QQmlEngine* engine);
    // Delivers event to receiver again, inside scope.
    bool redeliver(QObject* receiver, QEvent* event);
    QQmlEngine* engineOf(QObject* object) const;

    const int limitMs_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Entry> stack_;           // guarded
    std::set<QQmlEngine*> watched_;      // guarded
    std::set<QQmlEngine*> interrupted_;  // guarded
    std::set<QQmlEngine*> unreported_;   // interrupted for time, handler not yet due; guarded
    std::uint64_t nextId_ = 1;           // guarded
    bool stopping_ = false;              // guarded
    std::map<QQmlEngine*, std::string> reasons_;                               // guarded
    std::map<QQmlEngine*, std::function<void(const std::string&)>> handlers_;  // event thread
    QStringList applicationNames_;                                             // event thread
    QEvent* redelivering_ = nullptr;                                           // event thread only
    std::thread thread_;
};

}  // namespace miraty::platform::qt
