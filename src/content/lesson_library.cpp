/*
 * Works out lesson states from what lies on storage, keeps the last one per lesson id and tells
 * listeners of it. onStorage() judges a lesson through its manifest and records nothing, though it
 * deletes a damaged one. Recording goes through set(), which check(), lookAgain() and the download
 * reports call. No lock is taken here, so callers must not overlap.
 */
#include "content/lesson_library.h"

#include "content/lesson_manifest.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

constexpr const char* kTag = "content";

}  // namespace

const char* stateName(LessonState state) {
    switch (state) {
        case LessonState::NotInstalled:
            return "not installed";
        case LessonState::Downloading:
            return "downloading";
        case LessonState::Ready:
            return "ready";
        case LessonState::Damaged:
            return "damaged";
    }
    return "unknown";
}

LessonState LessonLibrary::onStorage(const catalogue::Lesson& lesson) const {
    const std::string placed = files_.inStorage(catalogue::kStorageRoot + lesson.checkPath);
    const bool folder = !lesson.checkIsFile;
    std::string why;
    LessonState state = LessonState::NotInstalled;
    switch (checkInstalled(placed, folder, &why)) {
        case InstalledState::Intact:
            state = LessonState::Ready;
            break;
        case InstalledState::Missing:
            break;
        case InstalledState::Damaged:
            trace(kTag,
                  "An error occured: the installed lesson is damaged (" + why + "), taken back");
            takeBackInstalled(placed, folder);
            // The removal returns no result, so a second look decides: with the placed name gone
            // the lesson is NotInstalled, and with anything still there it is Damaged.
            if (checkInstalled(placed, folder) != InstalledState::Missing)
                state = LessonState::Damaged;
            break;
    }
    return state;
}

LessonState LessonLibrary::check(const catalogue::Lesson& lesson) {
    const LessonState state = onStorage(lesson);
    set(lesson, {state, nullptr});
    return state;
}

LessonState LessonLibrary::lookAgain(const catalogue::Lesson& lesson) {
    const LessonState state = onStorage(lesson);
    // During a download the answer can differ from status(): the caller gets what storage holds,
    // while the record keeps Downloading and its progress source.
    if (this->state(lesson.id) != LessonState::Downloading)
        set(lesson, {state, nullptr});
    return state;
}

LessonStatus LessonLibrary::status(int lessonId) const {
    const auto it = statuses_.find(lessonId);
    return it == statuses_.end() ? LessonStatus{} : it->second;
}

void LessonLibrary::downloadStarted(int lessonId,
                                    std::shared_ptr<const platform::ProgressSource> progress) {
    if (const catalogue::Lesson* lesson = catalogue_.lessonById(lessonId))
        set(*lesson, {LessonState::Downloading, std::move(progress)});
}

void LessonLibrary::downloadInstalled(int lessonId) {
    // check() and not lookAgain(): the record still says Downloading at this point, and
    // lookAgain() would leave it so.
    if (const catalogue::Lesson* lesson = catalogue_.lessonById(lessonId))
        check(*lesson);
}

void LessonLibrary::downloadFailed(int lessonId) {
    if (const catalogue::Lesson* lesson = catalogue_.lessonById(lessonId))
        set(*lesson, {LessonState::NotInstalled, nullptr});
}

void LessonLibrary::takenBack(int lessonId) {
    if (const catalogue::Lesson* lesson = catalogue_.lessonById(lessonId))
        set(*lesson, {LessonState::NotInstalled, nullptr});
}

int LessonLibrary::listen(Listener listener) {
    // Keys count up from 1 and are not reused, so an old key cannot remove a later listener.
    const int key = nextListener_++;
    listeners_.emplace(key, std::move(listener));
    return key;
}

void LessonLibrary::unlisten(int key) {
    listeners_.erase(key);
}

void LessonLibrary::set(const catalogue::Lesson& lesson, LessonStatus status) {
    // Stored before the calls, so a listener that asks status() gets the new state.
    statuses_[lesson.id] = status;
    // A listener may add or remove listeners: each one present now hears the change once.
    std::vector<int> keys;
    for (const auto& [key, listener] : listeners_)
        keys.push_back(key);
    // Each key is looked up anew: with 1, 2 and 3 present, if 1 removes 2, then only 1 and 3 are
    // called.
    for (int key : keys)
        if (const auto it = listeners_.find(key); it != listeners_.end())
            it->second(lesson, status);
}

}  // namespace miraty::content
