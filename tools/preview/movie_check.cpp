#include "movie_check.h"

#include <QCoreApplication>
#include <QQuickItem>
#include <QResource>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/qt/movie_bundle_check.h"
#include "platform/qt/movie_host_bridge.h"
#include "platform/qt/movie_item.h"
#include "platform/qt/movie_session.h"
#include "platform/qt/movie_sound.h"
#include "platform/qt/movie_watchdog.h"
#include "platform/trace.h"

namespace miraty::preview {

namespace fs = std::filesystem;
using namespace miraty::platform;

namespace {

// What one movie did while it was checked.
struct Findings {
    int frames = 0;       // the movie's total frames
    int framesShown = 0;  // distinct frames it entered
    std::vector<std::string> scriptMessages;
    std::vector<std::string> stopped;
    std::set<std::string> missing;
    std::vector<std::string> refused;
    std::vector<std::string> hostCalls;
    std::string notLoaded;

    bool clean() const {
        return notLoaded.empty() && scriptMessages.empty() && stopped.empty() && missing.empty() &&
               refused.empty();
    }
};

struct RecordingHost : MovieHost {
    Findings* findings = nullptr;
    void evaluate(const MovieDisplay*, double a1, double a2, double b1, double b2, double c1,
                  double c2, double d1, double d2) override {
        std::ostringstream s;
        s << "evaluate(" << a1 << ", " << a2 << ", " << b1 << ", " << b2 << ", " << c1 << ", " << c2
          << ", " << d1 << ", " << d2 << ")";
        findings->hostCalls.push_back(s.str());
    }
    void home_Clicked() override { findings->hostCalls.push_back("home_Clicked()"); }
};

bool contains(std::string_view line, std::string_view part) {
    return line.find(part) != std::string_view::npos;
}

// Sorts one diagnostic line of the movie runtime into the findings.
void classify(std::string_view line, Findings& f) {
    const std::string text(line);
    if (contains(line, "movie not loaded: ")) {
        f.notLoaded = text.substr(text.find(": ") + 2);
    } else if (contains(line, "movie stopped: ")) {
        f.stopped.push_back(text.substr(text.find(": ") + 2));
    } else if (contains(line, "refused")) {
        f.refused.push_back(text);
    } else if (contains(line, "Cannot open") || contains(line, "No such file")) {
        f.missing.insert(text);
    } else {
        f.scriptMessages.push_back(text);
    }
}

// Pictures whose file is missing and sounds whose file is not in the bundle.
void lookForMissingFiles(qt::MovieItem& movie, Findings& f) {
    for (QObject* o : movie.findChildren<QObject*>()) {
        if (auto* sound = qobject_cast<qt::MovieSound*>(o)) {
            const QUrl url = sound->source();
            if (!url.isEmpty() && !QResource(':' + url.path()).isValid())
                f.missing.insert("sound " + url.toString().toStdString());
        } else if (o->inherits("QQuickImage") || o->inherits("QQuickAnimatedImage")) {
            // Image.Error is 3
            if (o->property("status").toInt() == 3)
                f.missing.insert("picture " +
                                 o->property("source").toUrl().toString().toStdString());
        }
    }
}

void processPending() {
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

// Plays the movie from frame 1 to its last frame, one display update at a time, each inside the
// movie's watchdog scope.
void play(qt::MovieSession& session, qt::MovieItem& movie, Findings& f) {
    std::set<int> shown;
    session.run([&] { movie.begin(); });
    shown.insert(movie.currentFrame());
    lookForMissingFiles(movie, f);
    const int total = movie.totalFrames();
    // Bounded: a movie that keeps jumping back is played for a few rounds, not forever.
    const int maxUpdates = (total + 8) * kDisplayRate * 4;
    for (int i = 0; i < maxUpdates && movie.currentFrame() < total; ++i) {
        const int before = movie.currentFrame();
        session.run([&] {
            if (!movie.playing())
                movie.play();  // an exercise waiting for the learner: played on
            movie.displayUpdate(kDisplayRate);
        });
        processPending();
        if (movie.currentFrame() != before) {
            shown.insert(movie.currentFrame());
            lookForMissingFiles(movie, f);
        }
        if (!f.stopped.empty())
            break;
    }
    f.framesShown = static_cast<int>(shown.size());
}

Findings checkOne(const fs::path& file, int index, const std::shared_ptr<qt::MovieWatchdog>& dog) {
    Findings f;
    setTraceSink([&f](std::string_view tag, std::string_view line) {
        if (tag == "movie")
            classify(line, f);
    });
    auto bytes = Files::read(file.string());
    if (!bytes) {
        f.notLoaded = "cannot be read";
        setTraceSink(nullptr);
        return f;
    }
    RecordingHost host;
    host.findings = &f;
    auto link = std::make_shared<qt::MovieHostLink>();
    link->host = &host;
    {
        qt::MovieSession session(std::move(*bytes), QStringLiteral("/check/%1").arg(index),
                                 {link, nullptr, dog});
        bool shown = false;
        session.start([&shown](bool ok) { shown = ok; });
        processPending();
        if (qt::MovieItem* movie = session.movie(); shown && movie) {
            f.frames = movie->totalFrames();
            session.setOnRunaway([] {});
            play(session, *movie, f);
            processPending();
        } else if (f.notLoaded.empty()) {
            f.notLoaded = "the movie's scene was not made";
        }
    }
    processPending();
    setTraceSink(nullptr);
    return f;
}

void report(const std::string& name, const Findings& f, std::ostream& out) {
    out << (f.clean() ? "ok    " : "ERROR ") << name << ": ";
    if (!f.notLoaded.empty()) {
        out << "not loaded (" << f.notLoaded << ")\n";
    } else {
        out << f.frames << " frames (" << f.framesShown << " shown), " << f.scriptMessages.size()
            << " script errors or warnings, " << f.stopped.size() << " stopped scripts, "
            << f.missing.size() << " missing pictures or sounds, " << f.refused.size()
            << " refused, " << f.hostCalls.size() << " host calls\n";
    }
    const auto list = [&out](const char* what, const auto& lines) {
        for (const std::string& l : lines)
            out << "      " << what << ": " << l << "\n";
    };
    list("script", f.scriptMessages);
    list("stopped", f.stopped);
    list("missing", f.missing);
    list("refused", f.refused);
    list("host", f.hostCalls);
}

std::vector<fs::path> movieFiles(const CheckOptions& options) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::recursive_directory_iterator it(options.folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (it->is_regular_file() && name.size() > options.movieExtension.size() &&
            name.compare(name.size() - options.movieExtension.size(), options.movieExtension.size(),
                         options.movieExtension) == 0)
            files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

int checkMovies(const CheckOptions& options, std::ostream& out) {
    const auto files = movieFiles(options);
    if (files.empty()) {
        out << "no movie files (" << options.movieExtension << ") below " << options.folder << "\n";
        return 1;
    }
    auto dog = std::make_shared<qt::MovieWatchdog>();
    int bad = 0, index = 0;
    for (const fs::path& file : files) {
        const Findings f = checkOne(file, ++index, dog);
        bad += !f.clean();
        report(fs::relative(file, options.folder).generic_string(), f, out);
    }
    out << files.size() << " movies checked, " << bad << " with errors\n";
    return bad == 0 ? 0 : 1;
}

}  // namespace miraty::preview
