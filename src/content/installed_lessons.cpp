/*
 * Decides whether a movie about to be played still matches what its pack installed. movieIntact
 * maps the path to a lesson or a shared pack, checks that installation as a whole, then compares
 * the given bytes with the movie's manifest entry. Paths that belong to no pack, or to one that is
 * not installed, pass; a damaged installation is taken back and the answer is false.
 */
#include "content/installed_lessons.h"

#include <algorithm>

#include "content/lesson_manifest.h"
#include "platform/digest.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

constexpr const char* kTag = "content";
// The shared packs' folders below the storage root.
constexpr const char* kSharedPacks[] = {"tashvigh", "tizer"};

}  // namespace

// The slash is part of the comparison, so "tizer/a.mmv" belongs to "tizer" but "tizer2/a.mmv" does
// not.
std::string InstalledLessons::sharedPackOf(const std::string& relative) {
    for (const char* pack : kSharedPacks) {
        if (relative.rfind(std::string(pack) + "/", 0) == 0)
            return pack;
    }
    return {};
}

const catalogue::Lesson* InstalledLessons::lessonOf(const std::string& relative) const {
    for (const catalogue::Subject& subject : catalogue_.subjects()) {
        for (const auto* lessons : {&subject.lessons, &subject.extras}) {
            for (const catalogue::Lesson& lesson : *lessons) {
                // A single-file lesson must match exactly, a folder lesson by its path plus a
                // slash: "olum/f2/a.mmv" matches "olum/f2", "olum/f20/a.mmv" does not.
                if (lesson.checkIsFile ? relative == lesson.checkPath
                                       : relative.rfind(lesson.checkPath + "/", 0) == 0)
                    return &lesson;
            }
        }
    }
    return nullptr;
}

bool InstalledLessons::movieIntact(const std::string& path,
                                   const std::vector<std::uint8_t>& bytes) {
    const std::string root = files_.inStorage(catalogue::kStorageRoot);
    if (path.rfind(root, 0) != 0)
        return true;
    // The root has to end in a slash, because relative is compared with check paths that start
    // without one and placed is built by plain joining.
    const std::string relative = path.substr(root.size());
    const catalogue::Lesson* lesson = lessonOf(relative);
    const std::string pack = sharedPackOf(relative);
    if (lesson == nullptr && pack.empty())
        return true;
    // A shared pack is always a folder; a lesson, when one is found, takes precedence over it.
    const bool folder = lesson == nullptr || !lesson->checkIsFile;
    const std::string placed = root + (lesson ? lesson->checkPath : pack);
    std::string why;
    const InstalledState state = checkInstalled(placed, folder, &why);
    // The manifest is read only for an intact installation. If that read fails, the state is still
    // Intact but manifest is empty, which leads to the last branch below.
    const std::optional<Manifest> manifest = state == InstalledState::Intact
                                                 ? readManifest(manifestPathFor(placed, folder))
                                                 : std::nullopt;
    if (state == InstalledState::Intact && manifest) {
        const std::string base = manifestBaseFor(placed, folder) + "/";
        // Entry paths are relative to the manifest's base, so the base is put in front before
        // comparing with the full path.
        const auto entry =
            std::find_if(manifest->begin(), manifest->end(),
                         [&](const ManifestEntry& e) { return base + e.path == path; });
        if (entry == manifest->end())
            return true;  // not the pack's: left as it is
        // The size is compared first, so bytes of another length are rejected without being
        // hashed.
        if (entry->size == bytes.size() && platform::sha256Hex(bytes) == entry->sha256)
            return true;
        why = "the bytes of " + entry->path + " are not the installed ones";
    } else if (state == InstalledState::Missing) {
        // Without an installation there is nothing to compare with, so nothing is taken back
        // either.
        return true;
    } else if (state == InstalledState::Intact) {
        why = "unreadable manifest";
    }
    trace(kTag, "An error occured: the installed lesson is damaged (" + why + "), taken back");
    takeBackInstalled(placed, folder);
    // Only a lesson has an id the library can be told about; a shared pack is just taken back.
    if (lesson != nullptr)
        library_.takenBack(lesson->id);
    return false;
}

}  // namespace miraty::content
