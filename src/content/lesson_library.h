#pragma once
// Each lesson's state, kept in one place for the whole app: not installed, downloading (with
// the transfer's progress), ready, or damaged. The install checks feed it (check(): what lies
// on storage, judged by the lesson's manifest), and so do the lesson downloads and the player's
// check of a movie's bytes; the hubs draw their markers from it and a lesson button opens its
// page only when the lesson is ready. Listeners hear every change of a lesson's state.
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "catalogue/catalogue.h"
#include "platform/files.h"
#include "platform/item.h"

namespace miraty::content {

enum class LessonState {
    NotInstalled,  // nothing of it on storage, or taken back after damage
    Downloading,   // its pack is on its way (progress follows the transfer)
    Ready,         // installed, its manifest there and every file of its size
    Damaged,       // found damaged, and storage would not let it be taken back
};

struct LessonStatus {
    LessonState state = LessonState::NotInstalled;
    // While downloading: the transfer the progress bar follows (may be null).
    std::shared_ptr<const platform::ProgressSource> progress;
};

class LessonLibrary {
  public:
    using Listener = std::function<void(const catalogue::Lesson&, const LessonStatus&)>;

    LessonLibrary(const platform::Files& files, const catalogue::Catalogue& catalogue)
        : files_(files), catalogue_(catalogue) {}

    // Works the lesson's state out from what lies on storage (a download still running counts
    // as not installed until its pack is in place). A damaged lesson is taken back, as a refused
    // archive is, so a tap fetches it again.
    LessonState check(const catalogue::Lesson& lesson);
    // The same look at storage, recorded only while no download of the lesson runs (its
    // progress goes on showing): for a press that acts on what is installed now.
    LessonState lookAgain(const catalogue::Lesson& lesson);
    // The state last worked out or reported; not installed for a lesson never looked at.
    LessonStatus status(int lessonId) const;
    LessonState state(int lessonId) const { return status(lessonId).state; }

    // --- what the lesson downloads report ---
    void downloadStarted(int lessonId, std::shared_ptr<const platform::ProgressSource> progress);
    // The pack is in place: the lesson is checked on storage again.
    void downloadInstalled(int lessonId);
    // The transfer or the install failed: what is left of the pack is not the lesson.
    void downloadFailed(int lessonId);
    // The player found an installed movie damaged and took its lesson back.
    void takenBack(int lessonId);

    // Adds a listener for every later change; answers the key that removes it.
    int listen(Listener listener);
    void unlisten(int key);

  private:
    // What lies on storage, a damaged lesson taken back; nothing recorded.
    LessonState onStorage(const catalogue::Lesson& lesson) const;
    void set(const catalogue::Lesson& lesson, LessonStatus status);

    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    std::map<int, LessonStatus> statuses_;
    std::map<int, Listener> listeners_;
    int nextListener_ = 1;
};

// The state's name as diagnostic lines give it ("ready", "not installed", ...).
const char* stateName(LessonState state);

}  // namespace miraty::content
