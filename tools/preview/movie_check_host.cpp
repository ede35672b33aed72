// The host's side of the movie check: one movie played, its findings sent as lines.
#include <QCoreApplication>
#include <QFontDatabase>
#include <QQuickItem>
#include <QResource>
#include <memory>
#include <set>
#include <sstream>

#include "movie_check.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/qt/movie_host/host_channel.h"
#include "platform/qt/movie_host/host_walls.h"
#include "platform/qt/movie_host/manual_animation_driver.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_scene.h"
#include "platform/qt/movies/movie_session.h"
#include "platform/qt/movies/movie_sound.h"
#include "platform/qt/movies/movie_watchdog.h"
#include "platform/trace.h"

namespace miraty::preview {

using namespace miraty::platform;
using qt::MovieHostChannel;

namespace {

struct ReportingHost : MovieHost {
    void evaluate(const MovieDisplay*, double a1, double a2, double b1, double b2, double c1,
                  double c2, double d1, double d2) override {
        std::ostringstream s;
        s << "evaluate(" << a1 << ", " << a2 << ", " << b1 << ", " << b2 << ", " << c1 << ", " << c2
          << ", " << d1 << ", " << d2 << ")";
        MovieHostChannel::send("host", s.str());
    }
    void home_Clicked() override { MovieHostChannel::send("host", "home_Clicked()"); }
};

bool contains(std::string_view line, std::string_view part) {
    return line.find(part) != std::string_view::npos;
}

std::string after(std::string_view line, std::string_view marker) {
    return std::string(line.substr(line.find(marker) + marker.size()));
}

// Sends one diagnostic line of the movie runtime, sorted.
void classify(std::string_view line) {
    if (contains(line, "movie not loaded: "))
        MovieHostChannel::send("notloaded", after(line, "movie not loaded: "));
    else if (contains(line, "movie stopped: "))
        MovieHostChannel::send("stopped", after(line, "movie stopped: "));
    else if (contains(line, "refused"))
        MovieHostChannel::send("refused", line);
    else if (contains(line, "Cannot open") || contains(line, "No such file"))
        MovieHostChannel::send("missing", line);
    else
        MovieHostChannel::send("script", line);
}

// Pictures whose file is missing and sounds whose file is not in the bundle.
void lookForMissingFiles(qt::MovieItem& movie, std::set<std::string>& sent) {
    const auto missing = [&sent](const std::string& what) {
        if (sent.insert(what).second)
            MovieHostChannel::send("missing", what);
    };
    for (QObject* o : movie.findChildren<QObject*>()) {
        if (auto* sound = qobject_cast<qt::MovieSound*>(o)) {
            const QUrl url = sound->source();
            if (!url.isEmpty() && !QResource(':' + url.path()).isValid())
                missing("sound " + url.toString().toStdString());
        } else if (o->inherits("QQuickImage") || o->inherits("QQuickAnimatedImage")) {
            // Image.Error is 3
            if (o->property("status").toInt() == 3)
                missing("picture " + o->property("source").toUrl().toString().toStdString());
        }
    }
}

// Qt's own warnings about what a movie asks of it (a shader that does not load, a picture it
// cannot read) go to the message handler, not to the movie's engine: the host reports them as
// the movie's warnings.
void reportQtMessage(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    const std::string_view category = context.category ? context.category : "";
    const std::string line = text.toStdString();
    if (category.substr(0, 6) == "miraty" || line.rfind("QStandardPaths:", 0) == 0)
        return;
    MovieHostChannel::send("script", "Qt: " + line);
}

void processPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Plays the movie from frame 1 to its last frame, one display update at a time, each (with the
// animations it drives) inside the movie's script watch.
void play(qt::MovieSession& session, qt::MovieItem& movie, qt::ManualAnimationDriver& animations,
          const bool& stopped) {
    std::set<int> shown;
    std::set<std::string> missing;
    session.run([&] { movie.begin(); });
    shown.insert(movie.currentFrame());
    lookForMissingFiles(movie, missing);
    const int total = movie.totalFrames();
    // Bounded: a movie that keeps jumping back is played for a few rounds, not forever.
    const int maxUpdates = (total + 8) * kDisplayRate * 4;
    for (int i = 0; i < maxUpdates && movie.currentFrame() < total && !stopped; ++i) {
        const int before = movie.currentFrame();
        session.run([&] {
            if (!movie.playing())
                movie.play();  // an exercise waiting for the learner: played on
            movie.displayUpdate(kDisplayRate);
            animations.step(1000 / kDisplayRate);
        });
        processPending();
        session.run([&] { session.scene()->polish(); });
        if (movie.currentFrame() != before) {
            shown.insert(movie.currentFrame());
            lookForMissingFiles(movie, missing);
        }
        MovieHostChannel::send("update");
    }
    MovieHostChannel::send("shown", std::to_string(shown.size()));
}

}  // namespace

int checkInHost(const std::string& file, const qt::MovieHostLimits& limits) {
    MovieHostChannel::send("started");
    qInstallMessageHandler(reportQtMessage);
    setTraceSink([](std::string_view tag, std::string_view line) {
        if (tag == "movie")
            classify(line);
    });
    auto bytes = Files::read(file);
    if (!bytes) {
        MovieHostChannel::send("notloaded", "cannot be read");
        return 0;
    }
    // Fonts are looked up once, before the walls close.
    QFontDatabase::families();
    if (const std::string note = qt::enterMovieHostWalls(); !note.empty())
        MovieHostChannel::send("walls", note);
    ReportingHost host;
    auto link = std::make_shared<qt::MovieHostLink>();
    link->host = &host;
    auto dog = std::make_shared<qt::MovieWatchdog>(limits.scriptLimitMs());
    // Installed before the scene is made: every animation of the movie runs on this clock.
    qt::ManualAnimationDriver animations;
    {
        qt::MovieSession session(std::move(*bytes), QStringLiteral("/check/1"),
                                 {link, nullptr, dog});
        bool shown = false, stopped = false;
        session.start([&shown](bool ok) { shown = ok; });
        processPending();
        if (qt::MovieItem* movie = session.movie(); shown && movie) {
            MovieHostChannel::send("frames", std::to_string(movie->totalFrames()));
            session.setOnRunaway([&stopped] { stopped = true; });
            play(session, *movie, animations, stopped);
            processPending();
        } else if (!shown) {
            MovieHostChannel::send("notmade", "the movie's scene was not made");
        }
    }
    processPending();
    setTraceSink(nullptr);
    MovieHostChannel::send("done");
    return 0;
}

}  // namespace miraty::preview
