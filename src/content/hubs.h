#pragma once
// The subject hubs "PLANET1" .. (one per subject of the catalogue), as the logic sees them: each
// time a hub is shown its lessons are checked on storage into the lesson library, whose states
// the hub screen draws (per lesson a button, a download marker and a progress marker); the
// screen's presses arrive as intents: open a lesson (only when the library has it ready),
// download it, play a science poem. One set of operations serves every hub; the subject's
// catalogue row selects it, and the operations are keyed by the subject's state prefix ("o_"
// for `o_load`, `o_file_switch`, ...).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/lesson_library.h"
#include "content/pack_download.h"
#include "context/lesson_player.h"
#include "context/screens.h"

namespace miraty::content {

class Hubs {
  public:
    // Lessons open their pages through screens, the science poems play in player, downloads
    // start on downloads; the lessons' states are kept by library.
    Hubs(const platform::Files& files, const catalogue::Catalogue& catalogue,
         const catalogue::Deployment& deployment, context::Screens& screens,
         context::LessonPlayer& player, LessonLibrary& library, PackDownloads& downloads);

    // Set-up script of a hub screen: sets the hub's lesson list, settles leftover extractions
    // and runs P + load. Labels that name no hub do nothing.
    void setUp(const std::string& hubLabel);

    // --- the hub screen's intents ---
    // Opens the lesson's page when the lesson is ready; otherwise does nothing.
    void openLesson(const catalogue::Lesson& lesson);
    // Starts the download of the lesson's pack.
    void downloadLesson(const catalogue::Lesson& lesson);
    // Plays the science poem when its movie is installed (and not downloading again).
    void playPoem(const catalogue::Lesson& poem);

    // --- per-subject operations, P = state prefix; an unknown prefix does nothing ---
    // P + load: lesson 1 and the science poems checked, then file_switch for every id of the
    // lesson list.
    void load(const std::string& prefix);
    // P + file_switch: checkFile for one lesson other than lesson 1; other ids do nothing.
    void file_switch(const std::string& prefix, int lessonId);
    // P + checkFile: the lesson checked on storage ("fi: YES " + the check path's last name
    // when it is ready, "fi: NO" otherwise). Ready means its manifest is there and every file
    // has its size (lesson_manifest.h); a damaged lesson is taken back, so its marker shows and
    // a tap downloads it again.
    void checkFile(const std::string& prefix, int lessonId);

    // The lesson list (`o_id`, ...) the hub's set-up last set; empty before its first showing.
    const std::vector<int>& lessonList(const std::string& prefix) const;

  private:
    const catalogue::Subject* subject(const std::string& prefix) const;

    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    const catalogue::Deployment& deployment_;
    context::Screens& screens_;
    context::LessonPlayer& player_;
    LessonLibrary& library_;
    PackDownloads& downloads_;
    std::map<std::string, std::vector<int>> lists_;  // state prefix -> lesson list
};

}  // namespace miraty::content
