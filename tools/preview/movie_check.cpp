#include "movie_check.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "platform/qt/movie_host/host_process.h"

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

    bool clean() const {
        return notLoaded.empty() && ended.empty() && scriptMessages.empty() && stopped.empty() &&
               missing.empty() && refused.empty();
    }
};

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

Findings checkOne(const fs::path& file, const CheckOptions& options) {
    Findings f;
    MovieHostProcess host({options.hostProgram, kCheckHostFlag, file.string(), "--max-memory",
                           std::to_string(options.limits.memoryBytes >> 20)},
                          options.limits, isAnswer);
    std::size_t dropped = 0;
    if (host.start()) {
        while (auto line = host.next())
            take(*line, f, dropped);
    }
    const MovieHostEnd& end = host.end();
    if (!f.done || !end.clean())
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
    char figures[80];
    std::snprintf(figures, sizeof figures, "; peak memory %zu MiB, %.2f s", f.peakBytes >> 20,
                  f.seconds);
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
