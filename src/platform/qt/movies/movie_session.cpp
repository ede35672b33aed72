/*
 * Loads one movie bundle and owns what it needs to run. start() checks and registers the bytes,
 * builds a sandboxed and watched engine and compiles main.qml; finish() then creates the root
 * object and puts it into a scene. A refusal on the way ends in fail(), which frees nothing
 * itself: the destructor takes down whatever exists by then. Work that can run the movie's scripts
 * goes through run(), so the watchdog times it.
 */
#include "platform/qt/movies/movie_session.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QResource>

#include "platform/qt/movies/movie_bundle_check.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_sandbox.h"
#include "platform/qt/movies/movie_scene.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {
const MovieHostLink kNoHost;
}

// The bridge exists from construction, so cutOffHost() and hostCalls() work before start() and
// after a failed load.
MovieSession::MovieSession(Bytes bytes, QString root, MovieSessionLinks links)
    : bytes_(std::move(bytes)), root_(std::move(root)), links_(links) {
    bridge_ = std::make_unique<MovieHostBridge>(links_.host ? *links_.host : kNoHost, links_.caller,
                                                links_.watchdog.get());
}

MovieSession::~MovieSession() {
    bridge_->cutOff();
    {
        // The scene's own destruction handlers are scripts too.
        MovieWatchdog::Scope scope(engine_ ? links_.watchdog.get() : nullptr, engine_);
        // The scene's root is only the visual parent and does not own the movie, so it is deleted
        // here, while that parent still exists. After a failed load the pointer is null and this
        // does nothing.
        delete object_.data();
        scene_.reset();
    }
    delete component_;
    // Null when start() refused the bundle before making an engine.
    if (engine_) {
        if (links_.watchdog)
            links_.watchdog->forget(*engine_);
        engine_->clearComponentCache();
        delete engine_;
    }
    sandbox_.reset();
    // Last, because the engine may read the bundle until it is gone; the call needs the same
    // address and root as the registration.
    if (registered_)
        QResource::unregisterResource(bytes_.data(), root_);
}

MovieItem* MovieSession::movie() const {
    return qobject_cast<MovieItem*>(object_.data());
}

void MovieSession::cutOffHost() {
    bridge_->cutOff();
}

int MovieSession::hostCalls() const {
    return bridge_->calls();
}

void MovieSession::start(std::function<void(bool)> done) {
    done_ = std::move(done);
    // Qt's loader trusts every offset in the bundle: nothing unchecked reaches it.
    if (const std::string why = movieBundleProblem(bytes_.data(), bytes_.size()); !why.empty())
        return fail("the movie file is not a sound movie bundle (" + why + ")");
    // Qt keeps the pointer and does not copy the data, so bytes_ must stay unchanged until it is
    // unregistered.
    registered_ = QResource::registerResource(bytes_.data(), root_);
    if (!registered_)
        return fail("the movie file is not a movie bundle");
    if (!QResource(root_ + QStringLiteral("/main.qml")).isValid())
        return fail("the movie bundle has no main.qml");

    sandbox_ = std::make_unique<MovieSandbox>(root_);
    engine_ = new QQmlEngine;
    // Before any QML is loaded, so that main.qml already meets the sandbox.
    sandbox_->apply(*engine_);
    if (links_.watchdog)
        links_.watchdog->watch(*engine_, [this](const std::string& why) { stopped(why); });
    engine_->setOutputWarningsToStandardError(false);
    QObject::connect(engine_, &QQmlEngine::warnings, engine_, [](const QList<QQmlError>& list) {
        for (const QQmlError& e : list)
            trace("movie", e.toString().toStdString());
    });
    bridge_->setEngine(engine_);
    // Keeps the engine's garbage collector from deleting what bridge_ owns.
    QQmlEngine::setObjectOwnership(bridge_.get(), QQmlEngine::CppOwnership);
    engine_->rootContext()->setContextProperty(QStringLiteral("host"), bridge_.get());

    // With the root "/movie/17" this loads "qrc:/movie/17/main.qml".
    component_ = new QQmlComponent(engine_, QUrl(QStringLiteral("qrc:") + root_ + "/main.qml"),
                                   QQmlComponent::PreferSynchronous);
    if (component_->isLoading())
        QObject::connect(component_, &QQmlComponent::statusChanged, component_,
                         [this] { finish(); });
    else
        finish();
}

void MovieSession::finish() {
    if (component_->isLoading())
        return;
    if (!component_->isError())
        run([this] { object_ = component_->create(); });
    // Checked first, since an interrupted creation may leave an object or none; either way the
    // watchdog's reason is the one to report.
    if (links_.watchdog && links_.watchdog->interrupted(*engine_)) {
        delete object_.data();
        return fail("the movie was stopped while its scene was made: " +
                    links_.watchdog->reason(*engine_));
    }
    if (!object_) {
        for (const QQmlError& e : component_->errors())
            trace("movie", e.toString().toStdString());
        return fail("the movie's scene cannot be made");
    }
    if (!movie()) {
        delete object_.data();
        return fail("the movie's root is not a Movie");
    }
    // The movie's parent chain and window end in its own scene.
    scene_ = std::make_unique<MovieScene>();
    // Getting a parent can run the movie's bindings, hence run(). An interruption in here is
    // reported by a queued call, which finds started_ already true and goes to onRunaway_.
    run([this] { movie()->setParentItem(scene_->root()); });
    started_ = true;
    if (done_)
        done_(true);
}

void MovieSession::stopped(const std::string& why) {
    // While the scene is being made, finish() reports it as a failed load.
    if (!started_)
        return;
    trace("movie", "movie stopped: " + why);
    // Moved into a local first, so the handler may destroy this session; no member is touched
    // afterwards.
    if (auto fn = std::move(onRunaway_))
        fn();
}

void MovieSession::fail(const std::string& why) {
    trace("movie", "movie not loaded: " + why);
    if (done_)
        done_(false);
}

}  // namespace miraty::platform::qt
