#include "platform/qt/movie_host/hosted_movie.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <sstream>

#include "platform/qt/movie_host/host_launcher.h"
#include "platform/qt/movie_host/host_player.h"
#include "platform/qt/movie_host/sealed_bytes.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {

std::vector<std::string> hostCommand(const std::string& program, const MovieHostLimits& limits) {
    return {program, "--movie-host", "--max-memory", std::to_string(limits.memoryBytes >> 20)};
}

// Under a cross build's emulation the host answers several times slower.
MovieHostLimits emulated(const std::string& program, MovieHostLimits limits) {
    limits.answerMs *= slowdownOf(program);
    return limits;
}

std::string rest(const std::string& line, std::size_t from) {
    return line.size() > from ? line.substr(from) : std::string();
}

}  // namespace

HostedMovie::HostedMovie(const std::string& hostProgram, MovieHostLimits limits)
    : process_(hostCommand(hostProgram, limits), emulated(hostProgram, limits), isPlayerAnswer) {
    started_ = process_.start();
}

void HostedMovie::take(const std::string& line) {
    if (line.rfind("call ", 0) == 0) {
        std::istringstream in(rest(line, 5));
        Call call;
        in >> call.name;
        for (double v; in >> v;)
            call.args.push_back(v);
        if (call.name == "home_Clicked" || (call.name == "evaluate" && call.args.size() == 8))
            calls_.push_back(std::move(call));
    } else if (line.rfind("memory ", 0) == 0) {
        int w = 0, h = 0;
        const int fd = process_.takeDescriptor();
        if (std::sscanf(line.c_str(), "memory %d %d", &w, &h) == 2 && fd >= 0)
            picture_ = SharedFrame::adopt(fd, QSize(w, h));
        else if (fd >= 0)
            ::close(fd);
    } else if (line.rfind("sound play ", 0) == 0 || line.rfind("sound stop ", 0) == 0) {
        soundCues_.push_back({rest(line, 11), line[6] == 'p'});
    } else if (line.rfind("stopped ", 0) == 0) {
        trace("movie", rest(line, 8));
        if (stopped_.empty())
            stopped_ = rest(line, 8);
    } else if (line.rfind("trace ", 0) == 0) {
        trace("movie", rest(line, 6));
    }
}

std::optional<std::string> HostedMovie::request(const std::string& line, int fd) {
    if (!process_.send(line, fd))
        return std::nullopt;
    while (auto got = process_.next()) {
        if (*got == "ready")
            continue;
        if (isPlayerAnswer(*got))
            return got->substr(2);
        take(*got);
    }
    if (stopped_.empty())
        stopped_ = ended().empty() ? "the movie host ended" : ended();
    return std::nullopt;
}

bool HostedMovie::takeState(const std::optional<std::string>& answer) {
    idle_ = 0;
    std::istringstream in(answer ? *answer : std::string());
    std::string word;
    int frame = 0, playing = 0, wants = 0, sounds = 0, drawn = 0, idle = 0, opaque = 0;
    if (!(in >> word >> frame >> playing >> wants >> sounds >> drawn >> idle >> opaque) ||
        word != "state")
        return false;
    state_.opaque = opaque != 0;
    idle_ = std::clamp(idle, 0, kMostIdleUpdates);
    state_.currentFrame = frame;
    state_.playing = playing != 0;
    state_.wantsUpdate = wants != 0;
    state_.sounds = sounds;
    drawn_ = drawn != 0;
    drawnRows_.clear();
    std::size_t bands = 0;
    in >> bands;
    for (RowBand band;
         drawnRows_.size() < std::min<std::size_t>(bands, 64) && in >> band.top >> band.bottom;)
        drawnRows_.push_back(band);
    // Bands that do not add up: every row is taken as new.
    if (drawnRows_.size() != bands)
        drawnRows_ = {RowBand{0, std::numeric_limits<int>::max()}};
    return true;
}

bool HostedMovie::load(const Bytes& bytes) {
    const int fd = sealedCopy(bytes);
    if (fd < 0)
        return false;
    const auto answer = request("load", fd);
    ::close(fd);
    int total = 0;
    double rate = 0, w = 0, h = 0;
    if (answer && answer->rfind("failed ", 0) == 0)
        trace("movie", "movie not loaded: " + rest(*answer, 7));
    if (!answer ||
        std::sscanf(answer->c_str(), "loaded %d %lf %lf %lf", &total, &rate, &w, &h) != 4)
        return false;
    state_.totalFrames = total;
    state_.frameRate = rate;
    state_.size = QSizeF(w, h);
    state_.currentFrame = 1;
    return true;
}

// An update the host said changes nothing is held back (at the scale last drawn, while the
// host lives) and goes with the next tick.
bool HostedMovie::tick(double scale) {
    if (idle_ > 0 && scale == tickScale_ && process_.running()) {
        --idle_;
        ++heldBack_;
        return false;
    }
    tickScale_ = scale;
    return takeState(sendTick(scale, std::exchange(heldBack_, 0) + 1)) && drawn_ && picture_;
}

std::optional<std::string> HostedMovie::sendTick(double scale, int updates) {
    std::ostringstream line;
    line.precision(17);
    line << "tick " << scale << ' ' << updates;
    return request(line.str());
}

// Other requests come after the updates held back, so the movie sees them at the time they came.
std::optional<std::string> HostedMovie::requestInTime(const std::string& line) {
    if (heldBack_ > 0 && !takeState(sendTick(0, std::exchange(heldBack_, 0))))
        return std::nullopt;
    return request(line);
}

bool HostedMovie::play() {
    return takeState(requestInTime("play"));
}

bool HostedMovie::stop() {
    return takeState(requestInTime("stop"));
}

bool HostedMovie::gotoAndPlay(int frame) {
    return takeState(requestInTime("goto " + std::to_string(frame)));
}

bool HostedMovie::stopSounds() {
    return takeState(requestInTime("sounds-off"));
}

bool HostedMovie::pointer(const char* kind, QPointF at) {
    std::ostringstream line;
    line.precision(17);
    line << kind << ' ' << at.x() << ' ' << at.y();
    return takeState(requestInTime(line.str()));
}

std::optional<QPointF> HostedMovie::centreOf(const std::string& dottedName) {
    const auto answer = requestInTime("centre " + dottedName);
    double x = 0, y = 0;
    if (!answer || std::sscanf(answer->c_str(), "centre %lf %lf", &x, &y) != 2)
        return std::nullopt;
    return QPointF(x, y);
}

}  // namespace miraty::platform::qt
