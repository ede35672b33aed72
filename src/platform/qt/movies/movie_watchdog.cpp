/*
 * Times movie work on the event thread from a second thread. Scopes push and pop entries on a
 * stack; the watching thread sleeps until the top entry's deadline and then interrupts its engine,
 * or every watched engine when the entry stands for all. The report waits until the scope ends and
 * is then queued to the handler. An application-wide event filter opens scopes around events that
 * may run scripts, by delivering them itself. The mutex guards what both threads use; the handlers
 * belong to the event thread alone and need no lock.
 */
#include "platform/qt/movies/movie_watchdog.h"

#include <QChildEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlEngine>
#include <algorithm>

#include "platform/trace.h"

namespace miraty::platform::qt {

MovieWatchdog::MovieWatchdog(int limitMs) : limitMs_(limitMs) {
    // Without an application there is no filter, and the list of names stays empty, which
    // keepApplicationNames() checks for.
    if (QCoreApplication* app = QCoreApplication::instance()) {
        app->installEventFilter(this);
        applicationNames_ = {
            QCoreApplication::applicationName(), QCoreApplication::applicationVersion(),
            QCoreApplication::organizationName(), QCoreApplication::organizationDomain()};
        for (auto signal : {&QCoreApplication::applicationNameChanged,
                            &QCoreApplication::applicationVersionChanged,
                            &QCoreApplication::organizationNameChanged,
                            &QCoreApplication::organizationDomainChanged})
            connect(app, signal, this, [this] { keepApplicationNames(); });
        // The display name exists only in a GUI application, so the list holds four names or five.
        if (auto* gui = qobject_cast<QGuiApplication*>(app)) {
            applicationNames_ << QGuiApplication::applicationDisplayName();
            connect(gui, &QGuiApplication::applicationDisplayNameChanged, this,
                    [this] { keepApplicationNames(); });
        }
    }
    thread_ = std::thread([this] { watchLoop(); });
}

MovieWatchdog::~MovieWatchdog() {
    {
        std::lock_guard lock(mutex_);
        // Set under the lock, so the change cannot fall between the loop's test and its wait,
        // where the wake-up would be lost.
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void MovieWatchdog::watch(QQmlEngine& engine, std::function<void(const std::string&)> onStopped) {
    handlers_[&engine] = std::move(onStopped);
    std::lock_guard lock(mutex_);
    watched_.insert(&engine);
}

void MovieWatchdog::forget(QQmlEngine& engine) {
    // A report already queued for this engine finds no handler and does nothing.
    handlers_.erase(&engine);
    // Under the lock: the watching thread never touches an engine that is being destroyed.
    std::lock_guard lock(mutex_);
    watched_.erase(&engine);
    interrupted_.erase(&engine);
    unreported_.erase(&engine);
    reasons_.erase(&engine);
}

bool MovieWatchdog::interrupted(QQmlEngine& engine) const {
    std::lock_guard lock(mutex_);
    return interrupted_.count(&engine) > 0;
}

std::string MovieWatchdog::reason(QQmlEngine& engine) const {
    std::lock_guard lock(mutex_);
    auto it = reasons_.find(&engine);
    return it == reasons_.end() ? std::string() : it->second;
}

MovieWatchdog::Scope::Scope(MovieWatchdog* watchdog, QQmlEngine* engine) : watchdog_(watchdog) {
    if (watchdog_)
        watchdog_->enter(engine);
}

MovieWatchdog::Scope::Scope(MovieWatchdog* watchdog, EveryMovie) : watchdog_(watchdog) {
    if (watchdog_)
        watchdog_->enter(nullptr, true);
}

MovieWatchdog::Scope::~Scope() {
    if (watchdog_)
        watchdog_->leave();
}

void MovieWatchdog::enter(QQmlEngine* engine, bool everyMovie) {
    const Entry entry{engine, Clock::now(), 0, everyMovie};
    bool wakeWatcher = false;
    {
        std::lock_guard lock(mutex_);
        // The watcher sleeps without a deadline while the stack is empty or the app's work is on
        // top, so it must be woken. Movie work nested in running movie work needs no wake-up: with
        // a limit of 2000 ms, an outer scope from 0 and an inner one from 500, the watcher wakes
        // at 2000, finds the inner deadline of 2500 and sleeps again.
        wakeWatcher = entry.movieWork() && (stack_.empty() || !stack_.back().movieWork());
        stack_.push_back(entry);
        stack_.back().id = nextId_++;
    }
    if (wakeWatcher)
        wake_.notify_all();
}

void MovieWatchdog::leave() {
    std::vector<QQmlEngine*> runaways;
    bool wakeWatcher = false;
    {
        std::lock_guard lock(mutex_);
        // Relies on each leave() matching an enter() in reverse order, which Scope objects on the
        // call stack ensure.
        const Entry done = stack_.back();
        stack_.pop_back();
        for (auto it = unreported_.begin(); it != unreported_.end();) {
            // A scope for every movie collects all waiting reports, any other only its own
            // engine's.
            if (done.everyMovie || *it == done.engine) {
                runaways.push_back(*it);
                it = unreported_.erase(it);
            } else {
                ++it;
            }
        }
        // With a limit of 2000 ms, a movie that began at 0 and calls the app from 1500 to 4500
        // gets its start moved to 3000. Its deadline becomes 5000, so it still has the 500 ms it
        // had left. Time in nested movie scopes is not taken off.
        if (!done.movieWork() && !stack_.empty() && stack_.back().movieWork()) {
            // The app's work on the movie's behalf is not the movie's time.
            stack_.back().since += Clock::now() - done.since;
            wakeWatcher = true;
        }
    }
    if (wakeWatcher)
        wake_.notify_all();
    for (QQmlEngine* engine : runaways)
        reportLater(engine);
}

void MovieWatchdog::reportLater(QQmlEngine* engine) {
    // Later: the interrupted script's callers are still on the stack.
    QMetaObject::invokeMethod(
        this,
        [this, engine] {
            // Looked up again, because the engine may have been forgotten since the call was
            // queued; until then the pointer serves only as a key.
            auto it = handlers_.find(engine);
            if (it == handlers_.end() || !it->second)
                return;
            std::string why;
            {
                std::lock_guard lock(mutex_);
                why = reasons_[engine];
            }
            // Taken out of the map before the call: it runs once, and it may call forget() without
            // destroying the function being run. The lock is released by now, since forget() takes
            // it too.
            auto handler = std::exchange(it->second, nullptr);
            handler(why);
        },
        Qt::QueuedConnection);
}

void MovieWatchdog::stop(QQmlEngine* engine, const std::string& why) {
    {
        std::lock_guard lock(mutex_);
        // The first reason stands; later stops of the same engine change nothing.
        if (!watched_.count(engine) || interrupted_.count(engine))
            return;
        engine->setInterrupted(true);
        interrupted_.insert(engine);
        reasons_[engine] = why;
    }
    // Queued directly and not entered in unreported_, or leave() would report it a second time.
    reportLater(engine);
}

bool MovieWatchdog::inMovieScope() const {
    std::lock_guard lock(mutex_);
    return !stack_.empty() && stack_.back().movieWork();
}

// Runs on each change signal. Restoring a name emits that signal again and re-enters this
// function; the recursion ends once all names match. Changes made outside movie work pass.
void MovieWatchdog::keepApplicationNames() {
    // Qt.application lets scripts rename the app (and so its storage paths); movies may not.
    if (!inMovieScope() || applicationNames_.size() < 4)
        return;
    const bool changed = QCoreApplication::applicationName() != applicationNames_[0] ||
                         QCoreApplication::applicationVersion() != applicationNames_[1] ||
                         QCoreApplication::organizationName() != applicationNames_[2] ||
                         QCoreApplication::organizationDomain() != applicationNames_[3] ||
                         (applicationNames_.size() > 4 &&
                          QGuiApplication::applicationDisplayName() != applicationNames_[4]);
    if (!changed)
        return;
    trace("movie", "change of the application's name refused");
    QCoreApplication::setApplicationName(applicationNames_[0]);
    QCoreApplication::setApplicationVersion(applicationNames_[1]);
    QCoreApplication::setOrganizationName(applicationNames_[2]);
    QCoreApplication::setOrganizationDomain(applicationNames_[3]);
    if (applicationNames_.size() > 4)
        QGuiApplication::setApplicationDisplayName(applicationNames_[4]);
}

// The caller holds the mutex. False for the app's work and for engines already interrupted, so
// that watchLoop() sleeps and does not spin on a deadline that has passed.
bool MovieWatchdog::topRunsUnstopped() const {
    if (stack_.empty())
        return false;
    const Entry& top = stack_.back();
    const auto unstopped = [this](QQmlEngine* e) { return !interrupted_.count(e); };
    if (top.everyMovie)
        return std::any_of(watched_.begin(), watched_.end(), unstopped);
    return top.engine && watched_.count(top.engine) && unstopped(top.engine);
}

// The caller holds the mutex. Called on the watching thread while the script is still running, so
// the report is only noted in unreported_; leave() sends it when the scope ends.
void MovieWatchdog::interruptForTime(QQmlEngine* engine) {
    if (interrupted_.count(engine))
        return;
    engine->setInterrupted(true);
    interrupted_.insert(engine);
    unreported_.insert(engine);
    reasons_[engine] = "a script ran longer than " + std::to_string(limitMs_) + " ms";
}

void MovieWatchdog::watchLoop() {
    // Held all the time except inside the waits, which release it. The stack may change meanwhile,
    // so each turn starts from its current top.
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (!topRunsUnstopped()) {
            wake_.wait(lock);
            continue;
        }
        const Entry top = stack_.back();
        const auto deadline = top.since + std::chrono::milliseconds(limitMs_);
        if (Clock::now() < deadline) {
            wake_.wait_until(lock, deadline);
            continue;
        }
        if (top.everyMovie) {
            for (QQmlEngine* engine : watched_)
                interruptForTime(engine);
        } else {
            interruptForTime(top.engine);
        }
    }
}

namespace {

// Events whose delivery advances Qt Quick's animations, and so may run the script of any
// movie: a tick of the animation clock, a frame of a window.
bool advancesAnimations(QObject* receiver, QEvent::Type type) {
    // The receivers are matched by class name, which needs no header of Qt's internals.
    if (type == QEvent::Timer)
        return receiver->inherits("QAnimationDriver") || receiver->inherits("QUnifiedTimer") ||
               receiver->inherits("QSGRenderLoop");
    return type == QEvent::UpdateRequest && receiver->inherits("QQuickWindow");
}

// Events whose delivery may run a movie's scripts.
bool mayRunScripts(QEvent::Type type) {
    switch (type) {
        case QEvent::Timer:
        case QEvent::MetaCall:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::Wheel:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::UngrabMouse:
        case QEvent::FocusIn:
        case QEvent::FocusOut:
            return true;
        default:
            return type >= QEvent::User;  // QML timers and Qt Quick's own posted work
    }
}

}  // namespace

QQmlEngine* MovieWatchdog::engineOf(QObject* object) const {
    // An object without a QML context has no engine, and the app's own QML has one that is not
    // watched; both give null, and their events are left alone.
    QQmlEngine* engine = qmlEngine(object);
    return engine && handlers_.count(engine) ? engine : nullptr;
}

bool MovieWatchdog::eventFilter(QObject* receiver, QEvent* event) {
    // Returning false lets Qt deliver the event as usual; true means it has been dealt with here.
    if (event == redelivering_ || handlers_.empty())
        return false;
    if (event->type() == QEvent::ChildAdded) {
        // Objects a scene makes get their parent without this event; only objects made from
        // text (Qt.createQmlObject) are given it.
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (QQmlEngine* maker = engineOf(child))
            stop(maker, "the movie made objects from text");
        return false;
    }
    if (event->type() >= QEvent::User && receiver->inherits("QQuickItemGrabResult")) {
        trace("movie", "picture grab refused");
        // A grab made for a script owns itself and goes once its callback has run; refused
        // here, that callback never runs, so the grab (and its picture) goes now.
        receiver->deleteLater();
        return true;
    }
    // Tested before the general case: timer events are in both lists, but these receivers serve
    // all movies at once, so no single engine could be charged.
    if (advancesAnimations(receiver, event->type())) {
        Scope scope(this, Scope::EveryMovie{});
        return redeliver(receiver, event);
    }
    if (!mayRunScripts(event->type()))
        return false;
    QQmlEngine* engine = engineOf(receiver);
    if (!engine)
        return false;
    Scope scope(this, engine);
    return redeliver(receiver, event);
}

// Delivered again from the filter, so that the delivery runs inside the caller's scope; the
// filter lets the second delivery through.
bool MovieWatchdog::redeliver(QObject* receiver, QEvent* event) {
    // Handling this event may send others that are redelivered in turn; the outer one is put back
    // afterwards, so that it is still recognised.
    QEvent* outer = std::exchange(redelivering_, event);
    QCoreApplication::sendEvent(receiver, event);
    redelivering_ = outer;
    // The receiver has had the event by now; false would make Qt deliver it twice.
    return true;
}

}  // namespace miraty::platform::qt
