#pragma once
// The installed lessons and shared packs as the player and the encouragement see them: a movie
// from app-private storage is played only when its bytes match its pack's manifest
// (lesson_manifest.h), hashed as it is opened. A lesson found damaged is taken back, and the
// lesson library hears of it.
#include "catalogue/catalogue.h"
#include "content/lesson_library.h"
#include "context/lesson_files.h"
#include "platform/files.h"

namespace miraty::content {

class InstalledLessons : public context::LessonFiles {
  public:
    InstalledLessons(const platform::Files& files, const catalogue::Catalogue& catalogue,
                     LessonLibrary& library)
        : files_(files), catalogue_(catalogue), library_(library) {}

    bool movieIntact(const std::string& path, const std::vector<std::uint8_t>& bytes) override;

  private:
    // The lesson whose pack brought the file at relative (below the storage root), or null.
    const catalogue::Lesson* lessonOf(const std::string& relative) const;
    // The shared pack folder that brought it ("tashvigh", "tizer"), or the empty text.
    static std::string sharedPackOf(const std::string& relative);

    const platform::Files& files_;
    const catalogue::Catalogue& catalogue_;
    LessonLibrary& library_;
};

}  // namespace miraty::content
