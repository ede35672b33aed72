#include "content/hubs.h"

#include <algorithm>

#include "content/lesson_leftovers.h"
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

bool offersDownload(LessonState state) {
    return state == LessonState::NotInstalled || state == LessonState::Damaged;
}

}  // namespace

Hubs::Hubs(platform::Stage& stage, const platform::Files& files,
           const catalogue::Catalogue& catalogue, const catalogue::Deployment& deployment,
           context::Screens& screens, context::LessonPlayer& player, LessonLibrary& library,
           PackDownloads& downloads)
    : stage_(stage),
      files_(files),
      catalogue_(catalogue),
      deployment_(deployment),
      screens_(screens),
      player_(player),
      library_(library),
      downloads_(downloads) {
    listening_ = library_.listen([this](const catalogue::Lesson& lesson, const LessonStatus& s) {
        if (onShownHub(lesson))
            showState(lesson, s);
    });
}

Hubs::~Hubs() {
    library_.unlisten(listening_);
}

const catalogue::Subject* Hubs::subject(const std::string& prefix) const {
    return catalogue_.subjectByStatePrefix(prefix);
}

const std::vector<int>& Hubs::lessonList(const std::string& prefix) const {
    static const std::vector<int> kNone;
    const auto it = lists_.find(prefix);
    return it == lists_.end() ? kNone : it->second;
}

bool Hubs::onShownHub(const catalogue::Lesson& lesson) const {
    if (shown_ == nullptr || stage_.currentLabel() != shown_->hubLabel)
        return false;
    const auto same = [&lesson](const catalogue::Lesson& l) { return l.id == lesson.id; };
    return std::any_of(shown_->lessons.begin(), shown_->lessons.end(), same) ||
           std::any_of(shown_->extras.begin(), shown_->extras.end(), same);
}

void Hubs::showState(const catalogue::Lesson& lesson, const LessonStatus& status) {
    if (auto marker = stage_.item(lesson.downloadMarker()))
        marker->setVisible(offersDownload(status.state));
    auto progress = stage_.item(lesson.progressMarker());
    if (!progress)
        return;
    const bool downloading = status.state == LessonState::Downloading;
    progress->setVisible(downloading);
    if (auto bar = progress->child("prog"))
        bar->setProgressSource(downloading ? status.progress : nullptr);
}

// --- showing a hub ---

void Hubs::setUp(const std::string& hubLabel) {
    const catalogue::Subject* s = catalogue_.subjectByHubLabel(hubLabel);
    if (s == nullptr)
        return;
    shown_ = s;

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
    library_.check(s->lessons.front());
    for (const catalogue::Lesson& poem : s->extras)
        library_.check(poem);
    for (int id : lessonList(prefix))
        file_switch(prefix, id);
}

void Hubs::file_switch(const std::string& prefix, int lessonId) {
    const catalogue::Subject* s = subject(prefix);
    if (s == nullptr)
        return;
    // Lesson 1 is settled by load itself; the poems are not in the lesson list.
    for (std::size_t i = 1; i < s->lessons.size(); ++i) {
        if (s->lessons[i].id == lessonId) {
            checkFile(prefix, lessonId);
            return;
        }
    }
}

void Hubs::checkFile(const std::string& prefix, int lessonId) {
    const catalogue::Lesson* lesson = catalogue_.lessonById(lessonId);
    if (subject(prefix) == nullptr || lesson == nullptr)
        return;
    if (library_.check(*lesson) == LessonState::Ready) {
        trace(kTag, "fi: YES " + lastName(lesson->checkPath));
    } else {
        trace(kTag, "fi: NO");
    }
}

// --- buttons ---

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
    // Not installed, downloading or damaged: the press does nothing.
    if (library_.state(lesson.id) == LessonState::Ready)
        screens_.tarnsationfxto(lesson.pageLabel);
}

void Hubs::downloadClicked(const catalogue::Lesson& lesson) {
    downloads_.startDownload(deployment_.downloadServer + lesson.packPath, lesson.id,
                             lesson.subjectFolder, lesson.packName);
}

void Hubs::poemClicked(const catalogue::Lesson& poem) {
    // The poem plays when its movie is installed, whatever its markers show.
    if (library_.lookAgain(poem) != LessonState::Ready)
        return;
    player_.openLessonMovie(catalogue_.fullMoviePath(poem.moviePath), "", false);
}

}  // namespace miraty::content
