#include "lessons/scoring.h"

#include <algorithm>
#include <cmath>

#include "lessons/placement.h"
#include "platform/message_box.h"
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

Scoring::Scoring(platform::Stage& stage, platform::EventLoop& loop, platform::System& system,
                 const platform::Files& files, const catalogue::Catalogue& catalogue,
                 PlayerSession& session, progress::Database& database, context::Screens& screens)
    : stage_(stage),
      loop_(loop),
      system_(system),
      files_(files),
      catalogue_(catalogue),
      session_(session),
      database_(database),
      screens_(screens) {}

Scoring::~Scoring() {
    if (session_.pendingReturn != 0) {
        loop_.cancel(session_.pendingReturn);
        session_.pendingReturn = 0;
    }
}

void Scoring::evaluate(const platform::MovieDisplay* from, double a1, double a2, double b1,
                       double b2, double c1, double c2, double d1, double d2) {
    const platform::MovieDisplay& shown = *session_.loader;
    if (from != &shown || !shown.loaded() || !shown.onScreen()) {
        trace(kTag, "evaluate ignored: not called by the movie the player shows");
        return;
    }
    session_.myTimer.stop();
    const int t = session_.elapsedSeconds;
    const auto score = scoreFor(t, a1, a2, b1, b2, c1, c2, d1, d2);
    if (score)
        session_.myresult = *score;
    welldone();
    if (score) {
        // A score kept after a failed write is written again later; the learner hears of it
        // only when an earlier kept score fails again.
        if (database_.WriteScore(session_.currentTestId, *score) == progress::ScoreWrite::NotSaved)
            platform::flashMsg(stage_, loop_, progress::kScoreNotSavedMessage);
    } else {
        // Thresholds with a gap: this attempt earned no score, and none is stored for it.
        trace(kTag, "no band for " + std::to_string(t) + " s; nothing stored");
    }
    database_.readScore();
}

void Scoring::welldone() {
    const int n = encouragementNumber(system_.random());
    const std::string path =
        files_.inStorage(kEncouragementFolder + std::to_string(n) + catalogue_.movieExtension());
    auto bytes = platform::Files::read(path);
    if (!bytes) {
        trace(kTag, "encouragement movie cannot be read: " + path);
    } else if (sharedFiles_ && !sharedFiles_->movieIntact(path, *bytes)) {
        // Hashed before it is shown: a pack whose bytes changed is taken back, not played.
        trace(kTag,
              "encouragement movie refused, not the bytes its pack was installed with: " + path);
    } else {
        platform::MovieDisplay& encouragement = *session_.loadert;
        buffer_ = std::move(*bytes);
        encouragement.bringToFront();
        encouragement.load(std::move(buffer_), [] {});
        placement::place(encouragement, placement::kLessonMovie);
        buffer_.clear();
    }
    // One return at a time: a newer evaluation replaces a pending one.
    if (session_.pendingReturn != 0)
        loop_.cancel(session_.pendingReturn);
    const std::string label = stage_.currentLabel();
    session_.pendingReturn = loop_.after(kReturnDelayMs, [this, label] {
        session_.pendingReturn = 0;
        screens_.gotobacksatage(label);
    });
}

void Scoring::home_Clicked() {
    screens_.home_Clicked();
}

}  // namespace miraty::lessons
