#include "content/hubs.h"

#include <algorithm>

#include "content/lesson_leftovers.h"
#include "content/lesson_manifest.h"
#include "content/message_box.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

constexpr const char* kTag = "content";

std::string lastName(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

Hubs::Hubs(platform::Stage& stage, platform::EventLoop& loop, platform::Network& network,
           const platform::Files& files, const catalogue::Catalogue& catalogue,
           const catalogue::Deployment& deployment, context::Screens& screens,
           context::LessonPlayer& player, PackLimits limits)
    : stage_(stage),
      loop_(loop),
      files_(files),
      catalogue_(catalogue),
      deployment_(deployment),
      screens_(screens),
      player_(player),
      downloads_(stage, loop, network, files, catalogue, deployment, *this, limits) {}

const catalogue::Subject* Hubs::subject(const std::string& prefix) const {
    return catalogue_.subjectByStatePrefix(prefix);
}

const std::vector<int>& Hubs::lessonList(const std::string& prefix) const {
    static const std::vector<int> kNone;
    const auto it = lists_.find(prefix);
    return it == lists_.end() ? kNone : it->second;
}

bool Hubs::ownsMarker(const catalogue::Subject& s, int lessonId) const {
    const std::vector<int>& list = lessonList(s.statePrefix);
    if (std::find(list.begin(), list.end(), lessonId) != list.end())
        return true;
    return std::any_of(s.extras.begin(), s.extras.end(),
                       [lessonId](const catalogue::Lesson& l) { return l.id == lessonId; });
}

bool Hubs::present(const catalogue::Lesson& lesson) const {
    return ready(files_.inStorage(catalogue::kStorageRoot + lesson.checkPath), !lesson.checkIsFile);
}

bool Hubs::ready(const std::string& placed, bool placedIsFolder) const {
    std::string why;
    switch (checkInstalled(placed, placedIsFolder, &why)) {
        case InstalledState::Intact:
            return true;
        case InstalledState::Missing:
            return false;
        case InstalledState::Damaged:
            break;
    }
    // Taken back as a refused archive is, so the marker shows and a tap fetches it again.
    trace(kTag, "An error occured: the installed lesson is damaged (" + why + "), taken back");
    takeBackInstalled(placed, placedIsFolder);
    return false;
}

// --- showing a hub ---

void Hubs::setUp(const std::string& hubLabel) {
    const catalogue::Subject* s = catalogue_.subjectByHubLabel(hubLabel);
    if (s == nullptr)
        return;

    std::vector<int>& list = lists_[s->statePrefix];
    list.clear();
    for (const catalogue::Lesson& l : s->lessons)
        list.push_back(l.id);

    // An extraction the app did not live to finish is settled before the markers are.
    finishLeftoverLessons(files_, catalogue_, deployment_, *s);
    load(s->statePrefix);

    for (const catalogue::Lesson& l : s->lessons) {
        wireDownloadMarker(l);
        wireLessonButton(l);
    }
    for (const catalogue::Lesson& poem : s->extras) {
        wireDownloadMarker(poem);
        wirePoemButton(poem);
    }
}

void Hubs::load(const std::string& prefix) {
    const catalogue::Subject* s = subject(prefix);
    if (s == nullptr || s->lessons.empty())
        return;

    const catalogue::Lesson& first = s->lessons.front();
    if (!present(first)) {
        if (auto marker = stage_.item(first.downloadMarker()))
            marker->setVisible(true);
    }
    for (const catalogue::Lesson& poem : s->extras) {
        if (present(poem))
            continue;
        if (auto marker = stage_.item(poem.downloadMarker()))
            marker->setVisible(true);
    }
    for (int id : lessonList(prefix))
        file_switch(prefix, id);
}

void Hubs::file_switch(const std::string& prefix, int lessonId) {
    const catalogue::Subject* s = subject(prefix);
    if (s == nullptr)
        return;
    // Lesson 1 is settled by load itself; the poems are not in the lesson list.
    for (std::size_t i = 1; i < s->lessons.size(); ++i) {
        const catalogue::Lesson& l = s->lessons[i];
        if (l.id == lessonId) {
            checkFile(prefix, catalogue::kStorageRoot + l.checkPath, lessonId);
            return;
        }
    }
}

void Hubs::checkFile(const std::string& prefix, const std::string& path, int lessonId) {
    if (subject(prefix) == nullptr)
        return;
    const catalogue::Lesson* lesson = catalogue_.lessonById(lessonId);
    if (ready(files_.inStorage(path), !(lesson && lesson->checkIsFile))) {
        dl_switch(prefix, lessonId, false);
        trace(kTag, "fi: YES " + lastName(path));
    } else {
        dl_switch(prefix, lessonId, true);
        trace(kTag, "fi: NO");
    }
}

// --- markers ---

void Hubs::dl_switch(const std::string& prefix, int lessonId, bool visible) {
    const catalogue::Subject* s = subject(prefix);
    if (s == nullptr || !ownsMarker(*s, lessonId))
        return;
    if (auto marker = stage_.item("dl_" + std::to_string(lessonId))) {
        marker->setVisible(visible);
    }
}

void Hubs::prog_switch(const std::string& prefix, int lessonId, bool visible,
                       std::shared_ptr<const platform::ProgressSource> source) {
    const catalogue::Subject* s = subject(prefix);
    if (s == nullptr || !ownsMarker(*s, lessonId))
        return;
    auto marker = stage_.item("prog_" + std::to_string(lessonId));
    if (!marker)
        return;
    marker->setVisible(visible);
    if (auto bar = marker->child("prog"))
        bar->setProgressSource(visible ? source : nullptr);
}

void Hubs::dlSwitchAll(int lessonId, bool visible) {
    for (const std::string& prefix : kMarkerOrder)
        dl_switch(prefix, lessonId, visible);
}

void Hubs::progSwitchAll(int lessonId, bool visible,
                         std::shared_ptr<const platform::ProgressSource> source) {
    for (const std::string& prefix : kMarkerOrder)
        prog_switch(prefix, lessonId, visible, source);
}

// --- buttons ---

void Hubs::checkStatus(const platform::ItemPtr& downloadMarker,
                       const platform::ItemPtr& progressMarker, const std::string& pageLabel) {
    const bool downloadShown = downloadMarker && downloadMarker->visible();
    const bool progressShown = progressMarker && progressMarker->visible();
    if (downloadShown || progressShown)
        return;
    screens_.tarnsationfxto(pageLabel);
}

void Hubs::wireLessonButton(const catalogue::Lesson& lesson) {
    auto button = stage_.item(lesson.hubButton);
    if (!button)
        return;
    button->onClick(lesson.hubButton + "_Clicked",
                    [this, &lesson](const platform::PointerEvent&) { lessonClicked(lesson); });
}

void Hubs::wireDownloadMarker(const catalogue::Lesson& lesson) {
    auto marker = stage_.item(lesson.downloadMarker());
    if (!marker)
        return;
    marker->onClick(lesson.downloadHandler,
                    [this, &lesson](const platform::PointerEvent&) { downloadClicked(lesson); });
}

void Hubs::wirePoemButton(const catalogue::Lesson& poem) {
    auto button = stage_.item(poem.hubButton);
    if (!button)
        return;
    button->onClick(poem.hubButton + "_Clicked",
                    [this, &poem](const platform::PointerEvent&) { poemClicked(poem); });
}

void Hubs::lessonClicked(const catalogue::Lesson& lesson) {
    checkStatus(stage_.item(lesson.downloadMarker()), stage_.item(lesson.progressMarker()),
                lesson.pageLabel);
}

void Hubs::downloadClicked(const catalogue::Lesson& lesson) {
    // Without a download server no lesson can come: it is not available, nothing is tried.
    if (!deployment_.hasNetwork()) {
        trace(kTag, "lesson " + std::to_string(lesson.id) + " not available: no download server");
        flashMsg(stage_, loop_, kNotSetUpMessage);
        return;
    }
    downloads_.startDownload(deployment_.downloadServer + lesson.packPath, lesson.id,
                             lesson.subjectFolder, lesson.packName);
}

void Hubs::poemClicked(const catalogue::Lesson& poem) {
    if (!present(poem))
        return;
    player_.openLessonMovie(catalogue_.fullMoviePath(poem.moviePath), "", false);
}

}  // namespace miraty::content
