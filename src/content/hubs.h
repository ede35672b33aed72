#pragma once
// The subject hubs "PLANET1" .. (one per subject of the catalogue): per lesson a button, a
// download marker `dl_` + id and a progress marker `prog_` + id holding the bar `prog`. Each
// time a hub is shown its lessons are checked on storage (the lesson library keeps what was
// found); the markers of the shown hub follow the library's states, and a lesson button opens
// its page only when the library has the lesson ready. One set of operations serves every hub;
// the subject's catalogue row selects it, and the operations are keyed by the subject's state
// prefix ("o_" for `o_load`, `o_file_switch`, ...).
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
    // Lesson buttons open pages through screens, the science poems play in player, the download
    // markers start downloads; the lessons' states come from library.
    Hubs(platform::Stage& stage, const platform::Files& files,
         const catalogue::Catalogue& catalogue, const catalogue::Deployment& deployment,
         context::Screens& screens, context::LessonPlayer& player, LessonLibrary& library,
         PackDownloads& downloads);
    ~Hubs();
    Hubs(const Hubs&) = delete;
    Hubs& operator=(const Hubs&) = delete;

    // Set-up script of a hub screen: sets the hub's lesson list, runs P + load, then wires the
    // download markers, the lesson buttons and (science) the poem buttons. Labels that name no
    // hub do nothing.
    void setUp(const std::string& hubLabel);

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
    // Whether the lesson's markers are on the shown screen: a lesson or poem of the hub shown.
    bool onShownHub(const catalogue::Lesson& lesson) const;
    void showState(const catalogue::Lesson& lesson, const LessonStatus& status);

    void wireLessonButton(const catalogue::Lesson& lesson);
    void wireDownloadMarker(const catalogue::Lesson& lesson);
    void wirePoemButton(const catalogue::Lesson& poem);

    void lessonClicked(const catalogue::Lesson& lesson);
    void downloadClicked(const catalogue::Lesson& lesson);
    void poemClicked(const catalogue::Lesson& poem);

    platform::Stage& stage_;
    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    const catalogue::Deployment& deployment_;
    context::Screens& screens_;
    context::LessonPlayer& player_;
    LessonLibrary& library_;
    PackDownloads& downloads_;
    const catalogue::Subject* shown_ = nullptr;      // the hub last set up
    std::map<std::string, std::vector<int>> lists_;  // state prefix -> lesson list
    int listening_ = 0;
};

}  // namespace miraty::content
