#pragma once
// Timed exercise scoring: the exercise timer's tick, the host operation exercise movies call
// when the learner has finished (elapsed seconds to a score of one to four stars, stored and
// reloaded), and the encouragement movie with the return to the lesson page 5000 ms later.
#include <optional>
#include <string>

#include "catalogue/catalogue.h"
#include "context/lesson_files.h"
#include "context/screens.h"
#include "lessons/player_session.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/stage.h"
#include "platform/system.h"
#include "progress/database.h"

namespace miraty::lessons {

// The score text for t elapsed seconds and the eight thresholds of an exercise movie
// (a1 and d2 are not used); nullopt when t lies in none of the bands.
std::optional<std::string> scoreFor(int t, double a1, double a2, double b1, double b2, double c1,
                                    double c2, double d1, double d2);

// The encouragement number 1..19 for a uniform random r in [0, 1).
int encouragementNumber(double r);

class Scoring : public platform::MovieHost {
  public:
    static constexpr int kReturnDelayMs = 5000;

    // The encouragement movie is drawn at random (system) from the encouragement pack in
    // storage; the return after an answered exercise and home_Clicked go through screens.
    Scoring(platform::Stage& stage, platform::EventLoop& loop, platform::System& system,
            const platform::Files& files, const catalogue::Catalogue& catalogue,
            PlayerSession& session, progress::Database& database, context::Screens& screens);
    ~Scoring() override;
    Scoring(const Scoring&) = delete;
    Scoring& operator=(const Scoring&) = delete;

    // --- platform::MovieHost ---
    // Counts only from the movie the player shows; a call from any other movie (the
    // encouragement, one from a movie already left) is ignored with a diagnostic line.
    void evaluate(const platform::MovieDisplay* from, double a1, double a2, double b1, double b2,
                  double c1, double c2, double d1, double d2) override;
    void home_Clicked() override;

    void welldone();
    // An encouragement movie is shown only when sharedFiles finds its bytes those its pack was
    // installed with (a damaged pack is taken back and fetched again at the main menu).
    void setSharedFiles(context::LessonFiles* sharedFiles) { sharedFiles_ = sharedFiles; }

  private:
    platform::Stage& stage_;
    platform::EventLoop& loop_;
    platform::System& system_;
    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    PlayerSession& session_;
    progress::Database& database_;
    context::Screens& screens_;
    platform::Bytes buffer_;  // the encouragement movie's bytes until handed to its display
    context::LessonFiles* sharedFiles_ = nullptr;
};

}  // namespace miraty::lessons
