#include "lessons/scoring.h"

#include <algorithm>
#include <cmath>

#include "lessons/placement.h"
#include "platform/trace.h"

namespace miraty::lessons {

namespace {
const char* kTag = "scoring";
const char* kEncouragementFolder = "orvane/miraty/tashvigh/t";
}  // namespace

std::optional<std::string> scoreFor(int t, double /*a1*/, double a2, double b1, double b2,
                                    double c1, double c2, double d1, double /*d2*/) {
    if (t < a2)
        return "4";
    if (b1 <= t && t < b2)
        return "3";
    if (c1 <= t && t < c2)
        return "2";
    if (t >= d1)
        return "1";
    return std::nullopt;
}

int encouragementNumber(double r) {
    return std::clamp(static_cast<int>(std::floor(r * 19)) + 1, 1, 19);
}

Scoring::Scoring(context::Context& ctx, progress::Database& database, context::Screens& screens)
    : ctx_(ctx), database_(database), screens_(screens) {}

Scoring::~Scoring() {
    if (ctx_.state.pendingReturn != 0) {
        ctx_.platform.loop.cancel(ctx_.state.pendingReturn);
        ctx_.state.pendingReturn = 0;
    }
}

void Scoring::evaluate(const platform::MovieDisplay* from, double a1, double a2, double b1,
                       double b2, double c1, double c2, double d1, double d2) {
    auto& state = ctx_.state;
    if (!from || from != state.loader.get() || !state.loader->loaded() ||
        !state.loader->onScreen()) {
        trace(kTag, "evaluate ignored: not called by the movie the player shows");
        return;
    }
    if (state.myTimer)
        state.myTimer->stop();
    const int t = state.elapsedSeconds;
    const auto score = scoreFor(t, a1, a2, b1, b2, c1, c2, d1, d2);
    if (score)
        state.myresult = *score;
    welldone();
    if (score) {
        database_.WriteScore(state.currentTestId, *score);
    } else {
        // Thresholds with a gap: this attempt earned no score, and none is stored for it.
        trace(kTag, "no band for " + std::to_string(t) + " s; nothing stored");
    }
    database_.readScore();
}

void Scoring::welldone() {
    auto& p = ctx_.platform;
    auto& state = ctx_.state;
    const int n = encouragementNumber(p.system.random());
    const std::string path = p.files.inStorage(kEncouragementFolder + std::to_string(n) +
                                               ctx_.catalogue.movieExtension());
    if (auto bytes = platform::Files::read(path); bytes && state.loadert) {
        buffer_ = std::move(*bytes);
        state.loadert->bringToFront();
        state.loadert->load(std::move(buffer_), [] {});
        placement::place(*state.loadert, placement::kLessonMovie);
        buffer_.clear();
    } else {
        trace(kTag, "encouragement movie cannot be read: " + path);
    }
    // One return at a time: a newer evaluation replaces a pending one.
    if (state.pendingReturn != 0)
        p.loop.cancel(state.pendingReturn);
    const std::string label = p.stage.currentLabel();
    state.pendingReturn = p.loop.after(kReturnDelayMs, [this, label] {
        ctx_.state.pendingReturn = 0;
        screens_.gotobacksatage(label);
    });
}

void Scoring::home_Clicked() {
    screens_.home_Clicked();
}

}  // namespace miraty::lessons
