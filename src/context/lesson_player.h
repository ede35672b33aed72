#pragma once
// The lesson movie player as the hubs, the lesson pages and the back step reach it (the
// lessons' player implements it).
#include <string>

namespace miraty::context {

class LessonPlayer {
  public:
    virtual ~LessonPlayer() = default;
    // Opens the player on a movie (path under app-private storage, with its extension).
    virtual void openLessonMovie(const std::string& moviePath, const std::string& testId,
                                 bool seekBar) = 0;
    // The back step's teardown; the back step then shows the back target.
    virtual void leavePlayerForBack() = 0;
    // The label the player was last opened from (empty before the first opening).
    virtual const std::string& backTarget() const = 0;
    // The home operation's shorter teardown.
    virtual void leavePlayerForHome() = 0;
};

}  // namespace miraty::context
