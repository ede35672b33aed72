#pragma once
// The eight subject hubs "PLANET1" .. "PLANET8": per lesson a button, a download marker
// `dl_` + id and a progress marker `prog_` + id holding the bar `prog`. Availability is never
// stored: each time a hub is shown its markers are worked out from what lies under the
// storage root. One set of operations serves every hub; the subject's catalogue row selects
// it, and the operations are keyed by the subject's state prefix ("o_" for `o_load`,
// `o_dl_switch`, ...).
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "content/lesson_markers.h"
#include "content/pack_download.h"
#include "context/lesson_player.h"
#include "context/screens.h"

namespace miraty::content {

// The order in which a caller that knows only a lesson id reaches the subjects: Quran,
// science, social studies, mathematics, dictation, Persian, poems and tales, storyteller.
inline const std::vector<std::string> kMarkerOrder = {"qu_", "o_",  "mo_", "ri_",
                                                      "di_", "fa_", "sh_", "gh_"};

class Hubs : public LessonMarkers {
  public:
    // Lesson buttons open pages through screens, the science poems play in player, and the
    // download markers start the hubs' own lesson downloads (which take loop, network and
    // limits besides). Availability is read from files.
    Hubs(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
         const platform::Files& files, const catalogue::Catalogue& catalogue,
         const catalogue::Deployment& deployment, context::Screens& screens,
         context::LessonPlayer& player, PackLimits limits = {});

    // Set-up script of a hub screen: sets the hub's lesson list, wires `back`, runs P + load,
    // then wires the download markers, the lesson buttons and (science) the poem buttons.
    // Labels that name no hub do nothing.
    void setUp(const std::string& hubLabel);

    // --- per-subject operations, P = state prefix; an unknown prefix does nothing ---
    // P + load: lesson 1's marker, the science poems' markers, then file_switch for every id
    // of the lesson list.
    void load(const std::string& prefix);
    // P + file_switch: checkFile for one lesson other than lesson 1; other ids do nothing.
    void file_switch(const std::string& prefix, int lessonId);
    // P + checkFile: path relative to app-private storage; hides the download marker when the
    // lesson placed there is ready ("fi: YES " + last name), shows it otherwise ("fi: NO").
    // Ready means its manifest is there and every file has its size (lesson_manifest.h); a
    // damaged lesson is taken back, so its marker shows and a tap downloads it again.
    void checkFile(const std::string& prefix, const std::string& path, int lessonId);
    // P + dl_switch / P + prog_switch: act only on the hub's own marker ids (its lesson list,
    // plus the science poems on the science hub). Hiding the progress marker clears its source.
    void dl_switch(const std::string& prefix, int lessonId, bool visible);
    void prog_switch(const std::string& prefix, int lessonId, bool visible,
                     std::shared_ptr<const platform::ProgressSource> source = nullptr);

    // --- every subject, in kMarkerOrder; each ignores ids that are not its own ---
    void dlSwitchAll(int lessonId, bool visible) override;
    void progSwitchAll(int lessonId, bool visible,
                       std::shared_ptr<const platform::ProgressSource> source = nullptr) override;

    // Shows the page when both markers are hidden (a missing marker counts as hidden);
    // otherwise does nothing.
    void checkStatus(const platform::ItemPtr& downloadMarker,
                     const platform::ItemPtr& progressMarker, const std::string& pageLabel);

    // The lesson list (`o_id`, ...) the hub's set-up last set; empty before its first showing.
    const std::vector<int>& lessonList(const std::string& prefix) const;
    // The lesson downloads the download markers start.
    PackDownloads& downloads() { return downloads_; }

  private:
    const catalogue::Subject* subject(const std::string& prefix) const;
    bool ownsMarker(const catalogue::Subject& s, int lessonId) const;
    bool present(const catalogue::Lesson& lesson) const;
    // The lesson placed at placed (absolute) is installed and intact; a damaged one is taken back.
    bool ready(const std::string& placed, bool placedIsFolder) const;

    void wireLessonButton(const catalogue::Lesson& lesson);
    void wireDownloadMarker(const catalogue::Lesson& lesson);
    void wirePoemButton(const catalogue::Lesson& poem);

    void lessonClicked(const catalogue::Lesson& lesson);
    void downloadClicked(const catalogue::Lesson& lesson);
    void poemClicked(const catalogue::Lesson& poem);

    platform::Stage& stage_;
    platform::EventLoop& loop_;
    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    const catalogue::Deployment& deployment_;
    context::Screens& screens_;
    context::LessonPlayer& player_;
    std::map<std::string, std::vector<int>> lists_;  // state prefix -> lesson list
    PackDownloads downloads_;  // last: its running downloads go before the markers they change
};

}  // namespace miraty::content
