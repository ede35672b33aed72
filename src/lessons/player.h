#pragma once
// The lesson movie player on the screen "loader": finds a lesson item's movie (app storage
// first, then the removable-storage roots, whose copies must match their expected digest),
// shows it under the control panel, keeps the seek bar's knob on the movie's frame, and
// takes the player down again when the learner leaves.
#include <string>

#include "catalogue/deployment.h"
#include "context/lesson_files.h"
#include "context/lesson_player.h"
#include "lessons/player_session.h"
#include "platform/event_loop.h"
#include "platform/files.h"
#include "platform/movie.h"
#include "platform/stage.h"

namespace miraty::lessons {

// "Download the movie again!", for the Persian display font: shown on the player screen when a
// movie's lesson turned out damaged and was taken back.
inline constexpr const char* kMovieDamagedMessage =
    "!\uFEE6\uFB90 j\u00BC\u00B1\u00BAHj \uFEE9nI\uFE91\uFEEDj Hn \uFEE2\u00B1\u00C3\uFED3";

class Player : public context::LessonPlayer {
  public:
    // Copies on removable storage must match the deployment's digests; the movie runtime tells
    // which files it can load and stops the sounds of a movie left.
    Player(platform::Stage& stage, platform::EventLoop& loop, const platform::Files& files,
           platform::MovieRuntime& movies, const catalogue::Deployment& deployment,
           PlayerSession& session);
    ~Player() override;
    Player(const Player&) = delete;
    Player& operator=(const Player&) = delete;

    // A movie from app-private storage is played only when lessonFiles finds its bytes intact
    // (none set: every such movie plays).
    void setLessonFiles(context::LessonFiles* lessonFiles) { lessonFiles_ = lessonFiles; }

    // Set-up script of "loader": stops there, wires the up/down toggle (the shell's navigation
    // wires both back buttons).
    void setUpLoader();
    // Opens the player on a movie (path under app-private storage, with its extension).
    void openLessonMovie(const std::string& moviePath, const std::string& testId,
                         bool seekBar) override;
    // The back step's teardown (timer, encouragement, movie with its sounds and tracking,
    // panel, standalone back button); the back step then shows the back target.
    void leavePlayerForBack() override;
    // The home operation's shorter teardown.
    void leavePlayerForHome() override;
    const std::string& backTarget() const override { return session_.backmenu; }

    void updnbt_Clicked();
    // Once per display update while the movie is loaded and no knob drag is under way.
    void trackPlayback();
    // Whether trackPlayback would move the knob.
    bool trackingHasWork() const;

    bool seekBarFlag() const { return seekbarflag_; }

  private:
    // The movie's bytes from the first of the five places that has it (nullopt: none);
    // *damaged tells a movie of app storage refused because its lesson was damaged (and taken
    // back).
    std::optional<platform::Bytes> findMovie(const std::string& moviePath, bool* damaged) const;
    // Whether the file may be a movie, before it is read; false after a diagnostic line.
    bool worthReading(const std::string& path, platform::MovieRuntime::FileCheck check) const;
    // bytes when the runtime can load them; nullopt after a diagnostic line.
    std::optional<platform::Bytes> usableMovie(std::optional<platform::Bytes> bytes,
                                               const std::string& path) const;
    void placeMovie(const std::string& testId);
    void wireControls();
    void startTracking();
    void stopTracking();
    // onTrack: the press landed on the track, and the knob jumps under the finger.
    void knobPressed(bool onTrack);
    void knobReleased();
    void pause();
    void resume();
    void onKey(platform::KeyEvent& event);
    void cancelPendingReturn();
    platform::MovieDisplay& movie() const { return *session_.loader; }
    bool movieLoaded() const { return movie().loaded(); }

    platform::Stage& stage_;
    platform::EventLoop& loop_;
    const platform::Files& files_;
    platform::MovieRuntime& movies_;
    const catalogue::Deployment& deployment_;
    PlayerSession& session_;
    bool seekbarflag_ = false;
    bool dragging_ = false;
    bool paused_ = false;     // the learner paused the movie
    platform::Bytes buffer_;  // the movie's bytes until they are handed to the display
    platform::ItemPtr knob_;
    context::LessonFiles* lessonFiles_ = nullptr;
};

}  // namespace miraty::lessons
