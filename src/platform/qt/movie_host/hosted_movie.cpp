/*
 * Plays a movie in a separate host process and keeps the app's copy of its state, newest picture,
 * calls and sound cues. Each request sent joins the queue asked_, and handle() pairs each answer
 * with the oldest entry, so the host has to answer in order; its other lines go to take().
 * Requests either block in waitForAnswers() or are sent without waiting and collected later by
 * takeAnswers(). Display updates that would change nothing are counted in heldBack_ and sent ahead
 * of the next request. Once stopped_ holds a reason, no further request goes out.
 */
#include "platform/qt/movie_host/hosted_movie.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sstream>

#include "platform/qt/movie_host/host_launcher.h"
#include "platform/qt/movie_host/host_player.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/sealed_bytes.h"
#include "platform/trace.h"

namespace miraty::platform::qt {

namespace {

// The limit is passed in whole MiB, rounded down: 268435456 bytes become "256".
std::vector<std::string> hostCommand(const std::string& program, const MovieHostLimits& limits) {
    return {program, "--movie-host", "--max-memory", std::to_string(limits.memoryBytes >> 20)};
}

// Under a cross build's emulation the host answers several times slower.
MovieHostLimits emulated(const std::string& program, MovieHostLimits limits) {
    limits.answerMs *= slowdownOf(program);
    return limits;
}

// substr throws when it starts past the end, so a line that is too short gives "" instead.
std::string rest(const std::string& line, std::size_t from) {
    return line.size() > from ? line.substr(from) : std::string();
}

}  // namespace

HostedMovie::HostedMovie(const std::string& hostProgram, MovieHostLimits limits)
    : process_(hostCommand(hostProgram, limits), emulated(hostProgram, limits), isPlayerAnswer) {
    started_ = process_.start();
}

void HostedMovie::take(const std::string& line) {
    namespace p = protocol;
    // The kind must be followed by a space, so a longer word that merely begins with it does not
    // match.
    const auto is = [&line](std::string_view kind) {
        return line.size() > kind.size() && line.compare(0, kind.size(), kind) == 0 &&
               line[kind.size()] == ' ';
    };
    const std::string text = line.substr(line.find(' ') + 1);
    if (is(p::kCall)) {
        takeCall(text);
    } else if (is(p::kMemory)) {
        int w = 0, h = 0;
        // Taken before the sizes are parsed, so that a malformed line cannot leave its descriptor
        // queued for the next memory line to pick up.
        const int fd = process_.takeDescriptor();
        if (std::sscanf(text.c_str(), "%d %d", &w, &h) == 2 && fd >= 0)
            frame_ = SharedFrame::adopt(fd, QSize(w, h));
        else if (fd >= 0)
            ::close(fd);
    } else if (is(p::kSound) && (text.rfind("play ", 0) == 0 || text.rfind("stop ", 0) == 0)) {
        // "play " and "stop " are both five characters long: "play a.wav" becomes the cue "a.wav"
        // with true, "stop a.wav" the same file with false.
        soundCues_.push_back({rest(text, 5), text[0] == 'p'});
    } else if (is(p::kStopped)) {
        trace("movie", text);
        if (stopped_.empty())
            stopped_ = text;
    } else if (is(p::kTrace)) {
        // The host holds its lines to the rate; a host that does not is held to it here.
        std::uint64_t leftOut = 0;
        const bool allowed = traces_.allow(Clock::now(), leftOut);
        if (leftOut > 0)
            trace("movie", std::to_string(leftOut) + " lines of the movie's host left out");
        if (allowed)
            trace("movie", text);
    }
}

void HostedMovie::takeCall(const std::string& text) {
    namespace p = protocol;
    std::istringstream in(text);
    Call call;
    in >> call.name;
    // Reads up to one number more than evaluate takes, so a line with too many fails the size
    // check below instead of passing with its tail ignored.
    for (double v; call.args.size() <= p::kEvaluateArgs && in >> v;)
        call.args.push_back(v);
    if (call.name == p::kHomeClicked && call.args.empty()) {
        calls_.push_back(std::move(call));
    } else if (call.name == p::kEvaluate && call.args.size() == p::kEvaluateArgs) {
        // Counted before the comparison: the call that reaches the limit still passes, the one
        // after it is refused.
        if (++evaluates_ > p::kMostEvaluatesPerRun) {
            trace("movie", "evaluate refused: the movie has called it " +
                               std::to_string(p::kMostEvaluatesPerRun) + " times already");
            return;
        }
        calls_.push_back(std::move(call));
    }
}

// The request is queued only after it was written, so asked_ matches the lines the host owes
// answers to. A failed send records why the host is gone.
bool HostedMovie::send(Asked kind, const std::string& line, int fd) {
    if (!stopped_.empty() || !process_.send(line, fd)) {
        noteEnd();
        return false;
    }
    asked_.push_back({kind, Clock::now(), ++sent_});
    return true;
}

void HostedMovie::handle(const std::string& line) {
    if (!isPlayerAnswer(line)) {
        take(line);
        return;
    }
    // The host's first line counts as an answer but belongs to no request; popping for it would
    // pair every later answer with the wrong one.
    if (line == protocol::kReady || asked_.empty())
        return;
    const Request request = asked_.front();
    asked_.pop_front();
    answered(request, line.substr(protocol::kAnswer.size()));
}

void HostedMovie::answered(const Request& request, const std::string& answer) {
    // Holds the outcome of the latest answer only. The blocking methods read it once the queue has
    // drained, when that is the answer to the last request sent.
    answered_ = false;
    switch (request.kind) {
        case Asked::Load: {
            int total = 0;
            double rate = 0, w = 0, h = 0;
            if (answer.rfind("failed ", 0) == 0)
                trace("movie", "movie not loaded: " + rest(answer, 7));
            // All four values must parse for the movie to count as loaded. Frames count from 1, so
            // frame 0 stands for no movie.
            answered_ =
                std::sscanf(answer.c_str(), "loaded %d %lf %lf %lf", &total, &rate, &w, &h) == 4;
            loading_ = answered_ ? Loading::Loaded : Loading::Failed;
            state_.totalFrames = total;
            state_.frameRate = rate;
            state_.size = QSizeF(w, h);
            state_.currentFrame = answered_ ? 1 : 0;
            return;
        }
        case Asked::Tick:
            answered_ = takeState(answer, request.number >= stateFrom_);
            // Runs from sending to the moment the answer is handled, so time the answer spends
            // waiting to be read counts too. Ticks of scale 0 are measured as well.
            countFrameTime(Clock::now() - request.sent);
            return;
        case Asked::State:
            // If a play went out as request 7, stateFrom_ is 7, and the late answer to request 6
            // cannot undo the playing state already shown.
            answered_ = takeState(answer, request.number >= stateFrom_);
            return;
        case Asked::Centre: {
            double x = 0, y = 0;
            answered_ = std::sscanf(answer.c_str(), "centre %lf %lf", &x, &y) == 2;
            centre_ = answered_ ? std::optional<QPointF>(QPointF(x, y)) : std::nullopt;
            return;
        }
    }
}

// Reads a state answer; false when it is malformed. idle_ is cleared first, so neither a malformed
// nor an outdated answer lets updates be held back.
bool HostedMovie::takeState(const std::string& answer, bool current) {
    idle_ = 0;
    std::istringstream in(answer);
    std::string word;
    int frame = 0, playing = 0, wants = 0, sounds = 0, drawn = 0, idle = 0, opaque = 0;
    if (!(in >> word >> frame >> playing >> wants >> sounds >> drawn >> idle >> opaque) ||
        word != "state")
        return false;
    state_.opaque = opaque != 0;
    state_.sounds = sounds;
    if (current) {
        // Told before a play, stop or goto asked since: the movie is no longer there.
        idle_ = std::clamp(idle, 0, kMostIdleUpdates);
        state_.currentFrame = frame;
        state_.playing = playing != 0;
        state_.wantsUpdate = wants != 0;
    }
    if (!drawn)
        return true;
    drawnRows_.clear();
    std::size_t bands = 0;
    in >> bands;
    // At most 64 bands are read. An answer announcing 70 ends with 64, the counts differ, and the
    // whole picture is taken as new; takePicture() cuts the huge bottom to the real height.
    for (RowBand band;
         drawnRows_.size() < std::min<std::size_t>(bands, 64) && in >> band.top >> band.bottom;)
        drawnRows_.push_back(band);
    // Bands that do not add up: every row is taken as new.
    if (drawnRows_.size() != bands)
        drawnRows_ = {RowBand{0, std::numeric_limits<int>::max()}};
    takePicture();
    return true;
}

// The new picture is copied out of the shared memory (only its rows drawn again, when the size
// stays), so the host may draw the next while the window shows this one.
void HostedMovie::takePicture() {
    if (!frame_)
        return;
    const QImage& drawn = frame_->image();
    std::vector<RowBand> rows = drawnRows_;
    // A fresh QImage has undefined contents, so every row is copied whatever bands were told, and
    // drawnRows_ is widened to match.
    if (shown_.size() != drawn.size() || shown_.format() != drawn.format()) {
        shown_ = QImage(drawn.size(), drawn.format());
        rows = {RowBand{0, drawn.height()}};
        drawnRows_ = {RowBand{0, std::numeric_limits<int>::max()}};
    }
    if (shown_.isNull())
        return;
    // Assumes four bytes a pixel in the shared picture.
    const auto rowBytes = static_cast<std::size_t>(drawn.width()) * 4;
    // The bottom row is exclusive and bands are cut to the picture: {-2, 5} copies rows 0 to 4.
    for (const RowBand& band : rows)
        for (int y = std::max(band.top, 0); y < std::min(band.bottom, drawn.height()); ++y)
            std::memcpy(shown_.scanLine(y), drawn.constScanLine(y), rowBytes);
    newPicture_ = true;
}

void HostedMovie::countFrameTime(Clock::duration took) {
    namespace p = protocol;
    // Under a cross build's emulation everything is slower by the answer limit's factor.
    const auto late = std::chrono::milliseconds(p::kSlowFrameMs) * process_.limits().answerMs /
                      MovieHostLimits::kDefaultAnswerMs;
    slowFrames_.push_back(took > late);
    if (slowFrames_.size() > static_cast<std::size_t>(p::kSlowFramesWindow))
        slowFrames_.pop_front();
    if (std::count(slowFrames_.begin(), slowFrames_.end(), true) < p::kSlowFramesStop ||
        !stopped_.empty())
        return;
    // Set before the process is stopped, so noteEnd() finds a reason already there and keeps this
    // one.
    stopped_ = "its frames are too slow (" + std::to_string(p::kSlowFramesStop) + " of its last " +
               std::to_string(p::kSlowFramesWindow) + " pictures took longer than " +
               std::to_string(p::kSlowFrameMs) + " ms each)";
    process_.stop();
}

// The first reason stays. The fallback text ensures stopped_ is not empty once the host is gone,
// even when ended() has nothing to tell.
void HostedMovie::noteEnd() {
    if (stopped_.empty() && !process_.running())
        stopped_ = ended().empty() ? "the movie host ended" : ended();
}

// Handles what has already come, without blocking. Requests of a host that is gone are forgotten,
// as no answer can follow. A new picture is reported once, then the flag is cleared.
bool HostedMovie::takeAnswers() {
    while (process_.running()) {
        auto line = process_.nextNow();
        if (!line)
            break;
        handle(*line);
    }
    noteEnd();
    if (!process_.running())
        asked_.clear();
    return std::exchange(newPicture_, false) && picture();
}

// Blocks until every queued request is answered, earlier unwaited ones included; the process's
// answer limit keeps this from lasting forever. False also when an answer on the way made the
// movie stop, as slow frames do.
bool HostedMovie::waitForAnswers() {
    while (!asked_.empty() && process_.running()) {
        auto line = process_.next();
        if (!line)
            break;
        handle(*line);
    }
    noteEnd();
    if (!process_.running())
        asked_.clear();
    return process_.running() && stopped_.empty();
}

bool HostedMovie::startLoad(const Bytes& bytes) {
    const int fd = sealedCopy(bytes);
    if (fd < 0)
        return false;
    // The host receives its own copy of the descriptor, so this one is closed whether or not the
    // send worked.
    const bool sent = send(Asked::Load, std::string(protocol::kLoad), fd);
    ::close(fd);
    return sent;
}

bool HostedMovie::load(const Bytes& bytes) {
    return startLoad(bytes) && waitForAnswers() && loading_ == Loading::Loaded;
}

void HostedMovie::sendTick(double scale, int updates) {
    std::ostringstream line;
    // 17 significant digits bring a double back exactly; the default six would turn 1.3333333 into
    // 1.33333.
    line.precision(17);
    line << protocol::kTick << ' ' << scale << ' ' << updates;
    send(Asked::Tick, line.str());
}

// The variant that does not wait: no new tick is sent while one is unanswered. With idle_ at 3,
// three updates are only counted and the fourth sends one tick of 4. A changed scale ends the
// holding back, since the picture must be drawn anew.
void HostedMovie::displayUpdate(double scale) {
    const bool ticking = std::any_of(asked_.begin(), asked_.end(),
                                     [](const Request& r) { return r.kind == Asked::Tick; });
    if (!process_.running() || !stopped_.empty()) {
        return;
    } else if (ticking) {
        // Goes with the next update sent; beyond what one may carry the movie falls behind.
        heldBack_ = std::min(heldBack_ + 1, kMostIdleUpdates);
    } else if (idle_ > 0 && scale == tickScale_) {
        --idle_;
        ++heldBack_;
    } else {
        tickScale_ = scale;
        sendTick(scale, std::exchange(heldBack_, 0) + 1);
    }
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
    // Forgets a picture that came earlier, so the result tells only of those arriving during this
    // call.
    newPicture_ = false;
    sendTick(scale, std::exchange(heldBack_, 0) + 1);
    return waitForAnswers() && answered_ && std::exchange(newPicture_, false) && picture();
}

// Other requests come after the updates held back, so the movie sees them at the time they came.
void HostedMovie::sendInTime(Asked kind, const std::string& line) {
    // Sends just the updates held back, without the extra one a display update adds: with two
    // held, a press goes out as a tick of scale 0 for 2 updates, then the press.
    if (heldBack_ > 0)
        sendTick(0, std::exchange(heldBack_, 0));
    // Moves of a finger the host has not caught up with are dropped; what it is asked besides
    // always goes (a host that stays behind is killed at its answer limit).
    constexpr std::size_t kMostMovesOwed = 16;
    if (asked_.size() < kMostMovesOwed || line.rfind(protocol::kMove, 0) != 0)
        send(kind, line);
}

// Sends a request answered by a state. Play, stop and goto also change the local state at once, so
// callers that do not wait see the effect before the host confirms it.
void HostedMovie::ask(const std::string& request) {
    namespace p = protocol;
    const std::string word = request.substr(0, request.find(' '));
    sendInTime(Asked::State, request);
    if (word != p::kPlay && word != p::kStop && word != p::kGoto)
        return;
    // sent_ is now this request's number, so answers to anything earlier no longer set frame,
    // playing or wantsUpdate.
    stateFrom_ = sent_;
    state_.wantsUpdate = true;
    state_.playing = word != p::kStop;
    // "goto 500" in a movie of 120 frames shows 120. Without a known total the clamp is skipped,
    // as its upper bound would lie below 1.
    if (word == p::kGoto && state_.totalFrames > 0)
        state_.currentFrame =
            std::clamp(std::atoi(request.c_str() + word.size()), 1, state_.totalFrames);
}

bool HostedMovie::play() {
    ask(std::string(protocol::kPlay));
    return waitForAnswers() && answered_;
}

bool HostedMovie::stop() {
    ask(std::string(protocol::kStop));
    return waitForAnswers() && answered_;
}

bool HostedMovie::gotoAndPlay(int frame) {
    ask(std::string(protocol::kGoto) + ' ' + std::to_string(frame));
    return waitForAnswers() && answered_;
}

bool HostedMovie::stopSounds() {
    ask(std::string(protocol::kSoundsOff));
    return waitForAnswers() && answered_;
}

bool HostedMovie::pointer(const char* kind, QPointF at) {
    std::ostringstream line;
    line.precision(17);
    line << kind << ' ' << at.x() << ' ' << at.y();
    ask(line.str());
    return waitForAnswers() && answered_;
}

std::optional<QPointF> HostedMovie::centreOf(const std::string& dottedName) {
    // Cleared first, so the centre found by an earlier call cannot be returned for this name.
    centre_.reset();
    sendInTime(Asked::Centre, std::string(protocol::kCentre) + ' ' + dottedName);
    if (!waitForAnswers())
        return std::nullopt;
    return centre_;
}

}  // namespace miraty::platform::qt
