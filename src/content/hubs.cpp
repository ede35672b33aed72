/*
 * Resolves a hub label or state prefix to its catalogue row, has the library check that row's
 * lessons on storage, and passes the screen's presses on to the screens, the player and the
 * downloads. setUp rebuilds the subject's entry in lists_, settles leftovers and calls load, which
 * reaches the library directly or through file_switch and checkFile. Only setUp fills lists_, so a
 * load before it checks the first lesson and the extras and no others. The states live in the
 * library: openLesson relies on what it holds at the press.
 */
#include "content/hubs.h"

#include "content/lesson_leftovers.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

constexpr const char* kTag = "content";

// Trailing slashes go first, so "olum/f2/" and "olum/f2" both give "f2". A path without a slash
// comes back whole.
std::string lastName(const std::string& path) {
    std::string p = path;
    while (!p.empty() && p.back() == '/')
        p.pop_back();
    const auto slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

}  // namespace

Hubs::Hubs(const platform::Files& files, const catalogue::Catalogue& catalogue,
           const catalogue::Deployment& deployment, context::Screens& screens,
           context::LessonPlayer& player, LessonLibrary& library, PackDownloads& downloads)
    : files_(files),
      catalogue_(catalogue),
      deployment_(deployment),
      screens_(screens),
      player_(player),
      library_(library),
      downloads_(downloads) {}

const catalogue::Subject* Hubs::subject(const std::string& prefix) const {
    return catalogue_.subjectByStatePrefix(prefix);
}

const std::vector<int>& Hubs::lessonList(const std::string& prefix) const {
    // The static empty list gives an unknown prefix something to refer to after the return; find
    // adds no entry, as operator[] would.
    static const std::vector<int> kNone;
    const auto it = lists_.find(prefix);
    return it == lists_.end() ? kNone : it->second;
}

// --- showing a hub ---

void Hubs::setUp(const std::string& hubLabel) {
    const catalogue::Subject* s = catalogue_.subjectByHubLabel(hubLabel);
    if (s == nullptr)
        return;

    // setUp runs at every showing, so the list is emptied before it is filled; otherwise the ids
    // would pile up and each lesson be checked several times.
    std::vector<int>& list = lists_[s->statePrefix];
    list.clear();
    for (const catalogue::Lesson& l : s->lessons)
        list.push_back(l.id);

    // An extraction the app did not live to finish is settled before the markers are.
    finishLeftoverLessons(files_, catalogue_, deployment_, *s);
    load(s->statePrefix);
}

void Hubs::load(const std::string& prefix) {
    const catalogue::Subject* s = subject(prefix);
    // The test for an empty list protects front() below, which is undefined on an empty vector.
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
        // With lesson ids 4, 5, 6 in the row, 5 and 6 are checked here, while 4 or an id of
        // another subject falls through without effect.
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

// --- intents ---

void Hubs::openLesson(const catalogue::Lesson& lesson) {
    // Not installed, downloading or damaged: the press does nothing.
    if (library_.state(lesson.id) == LessonState::Ready)
        screens_.tarnsationfxto(lesson.pageLabel);
}

void Hubs::downloadLesson(const catalogue::Lesson& lesson) {
    // Server and pack path are joined as they are, so the slash between them has to come from one
    // of the two.
    downloads_.startDownload(deployment_.downloadServer + lesson.packPath, lesson.id,
                             lesson.subjectFolder, lesson.packName);
}

void Hubs::playPoem(const catalogue::Lesson& poem) {
    // The poem plays when its movie is installed, whatever its markers show.
    if (library_.lookAgain(poem) != LessonState::Ready)
        return;
    player_.openLessonMovie(catalogue_.fullMoviePath(poem.moviePath), "", false);
}

}  // namespace miraty::content
