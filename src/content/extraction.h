#pragma once
// The one routine that unpacks a downloaded pack: the shared packs into the storage root, the
// lesson packs into their subject folder. Also the digest test every pack passes first.
//
// Diagnostic lines (miraty::trace) carry the subsystem's folder name as their tag: "content"
// here and for downloads and hubs, "shell", "lessons", "progress", "catalogue", "platform".
// Extraction writes, per entry in archive order, "DIR  --->" + entry name for a folder and
// "FILE --->" + entry name + "(" + compression rate + ")" for a file, and one line with the
// reason when it refuses an archive.
#include <cstdint>
#include <string>

#include "catalogue/deployment.h"
#include "platform/files.h"

namespace miraty::content {

// No entry of a pack may inflate to more than this; a larger one refuses the archive.
inline constexpr std::uint64_t kMaxEntryBytes = 512ull * 1024 * 1024;

struct ExtractionLimits {
    std::uint64_t maxEntryBytes = kMaxEntryBytes;
};

enum class ExtractionOutcome {
    Extracted,    // every entry written; the archive file is deleted
    Refused,      // nothing written; the archive file is deleted
    WriteFailed,  // stopped at an entry that could not be written; the archive file is kept
};

struct ExtractionResult {
    bool ok = false;  // every entry written
    ExtractionOutcome outcome = ExtractionOutcome::Refused;
    std::string error;  // empty when extracted
};

// Unpacks the archive file into targetFolder (absolute). Before anything is written, every entry
// name is resolved against targetFolder: an absolute name, a drive letter, a backslash, a ".."
// step that climbs out of the folder, a symbolic link, an entry larger than the free storage or
// than limits.maxEntryBytes, an unreadable archive or one without entries refuse the whole
// archive. Then folders are created and files are inflated whole and written whole (replacing
// files of the same name, creating missing parent folders). Never throws.
ExtractionResult extractArchive(const std::string& archivePath, const std::string& targetFolder,
                                const ExtractionLimits& limits = {});

// Tests bytes against the deployment's expected digest for key (a pack address path such as
// "/kalvenor/miraty/olum/f2.zip"). Returns the empty text when they match, otherwise why not;
// a key without an expected digest never matches.
std::string verifyDigest(const catalogue::Deployment& deployment, const std::string& key,
                         const platform::Bytes& bytes);

}  // namespace miraty::content
