#include "movie_check.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/qt/movie_host/host_launcher.h"
#include "platform/qt/movie_host/host_process.h"
#include "platform/qt/movies/host_protocol.h"

namespace miraty::preview {

namespace fs = std::filesystem;
using platform::qt::MovieHostEnd;
using platform::qt::MovieHostLimits;
using platform::qt::MovieHostProcess;

namespace {

// What one movie did while it was checked, as its host told it.
struct Findings {
    int frames = 0;       // the movie's total frames
    int framesShown = 0;  // distinct frames it entered
    int updates = 0;      // display updates played
    std::vector<std::string> scriptMessages;
    std::vector<std::string> stopped;
    std::set<std::string> missing;
    std::vector<std::string> refused;
    std::vector<std::string> hostCalls;  // the first kMaxListedCalls
    int hostCallCount = 0;
    std::string notLoaded;
    std::string ended;  // how the host ended when that was not by itself
    bool done = false;  // the host reported its end
    std::string walls;  // what the platform's walls around the host lack
    std::size_t peakBytes = 0;
    double seconds = 0;
    double slowestFrameMs = 0;
    std::deque<bool> lateFrames;  // of the last frames, which took longer than the player allows
    std::string tooSlow;          // why the player would stop it for its slow frames
    int evaluateCalls = 0;

    // What the player would refuse or stop.
    std::string overPlayerLimits() const {
        namespace p = platform::qt::protocol;
        if (!tooSlow.empty())
            return tooSlow;
        if (evaluateCalls > p::kMostEvaluatesPerRun)
            return "it calls evaluate " + std::to_string(evaluateCalls) +
                   " times (the player takes " + std::to_string(p::kMostEvaluatesPerRun) +
                   " of a movie's run)";
        return {};
    }
    bool clean() const {
        return notLoaded.empty() && ended.empty() && scriptMessages.empty() && stopped.empty() &&
               missing.empty() && refused.empty() && overPlayerLimits().empty();
    }
};

// The longest a movie's check may take, all of it: the player's own answer limit times this.
constexpr int kCheckAnswerLimits = 15;

constexpr std::size_t kMaxListed = 1000;     // lines of one kind kept for the report
constexpr std::size_t kMaxListedCalls = 20;  // host calls listed

void push(std::vector<std::string>& list, std::string line, std::size_t& dropped) {
    if (list.size() < kMaxListed)
        list.push_back(std::move(line));
    else
        ++dropped;
}

// Sorts one line from the host into the findings.
void take(const std::string& line, Findings& f, std::size_t& dropped) {
    const auto space = line.find(' ');
    const std::string kind = line.substr(0, space);
    std::string text = space == std::string::npos ? std::string() : line.substr(space + 1);
    if (kind == "update")
        ++f.updates;
    else if (kind == "frames")
        f.frames = std::atoi(text.c_str());
    else if (kind == "shown")
        f.framesShown = std::atoi(text.c_str());
    else if (kind == "notloaded" || kind == "notmade")
        f.notLoaded = f.notLoaded.empty() ? text : f.notLoaded;
    else if (kind == "stopped")
        push(f.stopped, std::move(text), dropped);
    else if (kind == "refused")
        push(f.refused, std::move(text), dropped);
    else if (kind == "missing")
        f.missing.insert(std::move(text));
    else if (kind == "host" && text.rfind(platform::qt::protocol::kEvaluate, 0) == 0 &&
             ++f.evaluateCalls > platform::qt::protocol::kMostEvaluatesPerRun)
        ++f.hostCallCount;  // counted, not listed: the player refuses it
    else if (kind == "host" && ++f.hostCallCount <= static_cast<int>(kMaxListedCalls))
        f.hostCalls.push_back(std::move(text));
    else if (kind == "host") {
        // counted, not listed
    } else if (kind == "script")
        push(f.scriptMessages, std::move(text), dropped);
    else if (kind == "done")
        f.done = true;
    else if (kind == "walls")
        f.walls = text;
}

// The host's answers: a display update played, or the movie's start and end.
bool isAnswer(std::string_view line) {
    return line.rfind("host ", 0) != 0 && line.rfind("script ", 0) != 0;
}

// A display update took `took`: the slowest so far, and whether the player would stop the movie
// for its frames (as many of its last frames too slow as it allows).
// slowdown: how many times slower the host runs here (under a cross build's emulator).
void timeFrame(Findings& f, std::chrono::steady_clock::duration took, int slowdown) {
    namespace p = platform::qt::protocol;
    const double ms = std::chrono::duration<double, std::milli>(took).count();
    f.slowestFrameMs = std::max(f.slowestFrameMs, ms);
    f.lateFrames.push_back(ms > p::kSlowFrameMs * slowdown);
    if (f.lateFrames.size() > static_cast<std::size_t>(p::kSlowFramesWindow))
        f.lateFrames.pop_front();
    if (f.tooSlow.empty() &&
        std::count(f.lateFrames.begin(), f.lateFrames.end(), true) >= p::kSlowFramesStop)
        f.tooSlow = "its frames are too slow for the player (" +
                    std::to_string(p::kSlowFramesStop) + " of " +
                    std::to_string(p::kSlowFramesWindow) + " over " +
                    std::to_string(p::kSlowFrameMs) + " ms)";
}

Findings checkOne(const fs::path& file, const CheckOptions& options) {
    using Clock = std::chrono::steady_clock;
    Findings f;
    MovieHostProcess host({options.hostProgram, kCheckHostFlag, file.string(), "--max-memory",
                           std::to_string(options.limits.memoryBytes >> 20)},
                          options.limits, isAnswer);
    std::size_t dropped = 0;
    const int slowdown = platform::qt::slowdownOf(options.hostProgram);
    const auto bound =
        std::chrono::milliseconds(options.limits.answerMs * kCheckAnswerLimits * slowdown);
    const auto deadline = Clock::now() + bound;
    if (host.start()) {
        auto last = Clock::now();
        while (auto line = host.next()) {
            take(*line, f, dropped);
            if (*line == "update" || line->rfind("frames ", 0) == 0) {
                if (*line == "update")
                    timeFrame(f, Clock::now() - last, slowdown);
                last = Clock::now();
            }
            if (Clock::now() > deadline) {
                host.stop();
                f.ended = "stopped: its check took longer than " +
                          std::to_string(bound.count() / 1000) + " s";
                break;
            }
        }
    }
    const MovieHostEnd& end = host.end();
    if (f.ended.empty() && (!f.done || !end.clean()))
        f.ended =
            end.clean() ? "the movie host ended before it finished" : end.reason(host.limits());
    if (dropped > 0)
        f.scriptMessages.push_back(std::to_string(dropped) + " more lines left out");
    f.peakBytes = end.peakBytes;
    f.seconds = end.seconds;
    return f;
}

void report(const std::string& name, const Findings& f, std::ostream& out) {
    out << (f.clean() ? "ok    " : "ERROR ") << name << ": ";
    if (!f.notLoaded.empty()) {
        out << "not loaded (" << f.notLoaded << ")";
    } else {
        out << f.frames << " frames (" << f.framesShown << " shown), " << f.scriptMessages.size()
            << " script errors or warnings, " << f.stopped.size() << " stopped scripts, "
            << f.missing.size() << " missing pictures or sounds, " << f.refused.size()
            << " refused, " << f.hostCallCount << " host calls";
    }
    if (!f.ended.empty())
        out << ", " << f.ended;
    if (const std::string over = f.overPlayerLimits(); !over.empty())
        out << ", " << over;
    char figures[120];
    std::snprintf(figures, sizeof figures, "; peak memory %zu MiB, slowest frame %.0f ms, %.2f s",
                  f.peakBytes >> 20, f.slowestFrameMs, f.seconds);
    out << figures << "\n";
    const auto list = [&out](const char* what, const auto& lines) {
        for (const std::string& l : lines)
            out << "      " << what << ": " << l << "\n";
    };
    list("script", f.scriptMessages);
    list("stopped", f.stopped);
    list("missing", f.missing);
    list("refused", f.refused);
    list("host", f.hostCalls);
    if (f.hostCallCount > static_cast<int>(f.hostCalls.size()))
        out << "      host: ... " << f.hostCallCount - static_cast<int>(f.hostCalls.size())
            << " more calls\n";
    if (!f.ended.empty())
        out << "      host process: " << f.ended << "\n";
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
    int bad = 0;
    std::string walls;
    for (const fs::path& file : files) {
        const Findings f = checkOne(file, options);
        bad += !f.clean();
        walls = walls.empty() ? f.walls : walls;
        report(fs::relative(file, options.folder).generic_string(), f, out);
        out.flush();
    }
    if (!walls.empty())
        out << "note: " << walls << "\n";
    out << files.size() << " movies checked, " << bad << " with errors\n";
    return bad == 0 ? 0 : 1;
}

}  // namespace miraty::preview
