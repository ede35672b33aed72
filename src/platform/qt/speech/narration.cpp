/*
 * Maps a text to the WAV file that says it by hashing its exact bytes and looking for that name in
 * the install folder, then in the packs. Nothing is cached, so a pack added or removed counts from
 * the next lookup. One different space gives another hash and so no match.
 */
#include "platform/qt/speech/narration.h"

#include <filesystem>
#include <system_error>

#include "platform/digest.h"

namespace miraty::platform::qt {
namespace {

namespace fs = std::filesystem;

bool isFile(const fs::path& path) {
    // With an error code the check answers false for a missing or unreadable path instead of
    // throwing.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

}  // namespace

std::string Narration::fileNameFor(const std::string& text) {
    return sha256Hex(text.data(), text.size()) + ".wav";
}

std::optional<std::string> Narration::recordingOf(const std::string& text) const {
    if (text.empty())
        return std::nullopt;
    const std::string name = fileNameFor(text);
    if (!installDir_.empty()) {
        const fs::path path = fs::path(installDir_) / "narration" / name;
        if (isFile(path))
            return path.string();
    }
    if (storageRoot_.empty())
        return std::nullopt;
    // a pack's folder one or two steps below the storage root (shared packs, lessons)
    std::error_code error;
    // Directory order is unspecified, so when two packs carry the same text either recording may
    // be returned.
    for (fs::directory_iterator top(storageRoot_, error), end; !error && top != end;
         top.increment(error)) {
        if (!top->is_directory(error))
            continue;
        if (const fs::path path = top->path() / "narration" / name; isFile(path))
            return path.string();
        std::error_code inner;
        for (fs::directory_iterator lesson(top->path(), inner); !inner && lesson != end;
             lesson.increment(inner)) {
            if (!lesson->is_directory(inner))
                continue;
            if (const fs::path path = lesson->path() / "narration" / name; isFile(path))
                return path.string();
        }
    }
    return std::nullopt;
}

}  // namespace miraty::platform::qt
