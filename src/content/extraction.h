#pragma once
// The one routine that unpacks a downloaded pack: the shared packs into the storage root, the
// lesson packs into their subject folder. Also the digest test every pack passes first.
//
// Diagnostic lines (miraty::trace) carry the subsystem's folder name as their tag: "content"
// here and for downloads and hubs, "shell", "lessons", "progress", "catalogue", "platform".
// Extraction writes, per entry in archive order, "DIR  --->" + entry name for a folder and
// "FILE --->" + entry name + "(" + compression rate + ")" for a file, then "placing " + name
// for each top-level name it puts in place and "removing archive " + archive path, and one line
// with the reason when it refuses an archive or stops.
//
// Crash consistency: entries are unpacked into a staging folder beside the archive (its name is
// a temporary name, see platform::Files), a few at once on threads of their own (begun, and
// their lines written, in archive order), each file flushed to storage, the folders flushed;
// then each top-level name is put in place by one rename (into an existing folder of the same
// name: file by file), the one that decides whether the pack counts as installed last; the
// folders are flushed, and only then is the archive deleted. Killed at any point, the pack is
// either not in place at all or in place with every file, and the archive (the way to finish
// it) stays until everything is on storage.
#include <cstdint>
#include <string>

#include "catalogue/deployment.h"
#include "platform/files.h"

namespace miraty::content {

// A pack transfer that would bring more than this fails (whatever the server announced); its
// bytes go to storage as they arrive and are unpacked only once their digest is tested.
inline constexpr std::int64_t kMaxPackDownloadBytes = 1024ll * 1024 * 1024;
// No entry of a pack may inflate to more than this; a larger one refuses the archive.
inline constexpr std::uint64_t kMaxEntryBytes = 512ull * 1024 * 1024;
// The entries of a pack together may not inflate to more than this; more refuses the archive.
inline constexpr std::uint64_t kMaxPackContentBytes = 2048ull * 1024 * 1024;

struct ExtractionLimits {
    std::uint64_t maxEntryBytes = kMaxEntryBytes;
    std::uint64_t maxTotalBytes = kMaxPackContentBytes;
};

// What a write failure (full storage, a folder in the way) leaves behind. Either way nothing
// half-written is in place and the staging folder is gone.
enum class OnWriteFailure {
    KeepArchive,  // the archive stays, so the extraction can be run again (shared packs)
    TakeBack,     // the archive is deleted and every name this run put in place is removed
};

struct ExtractionOptions {
    ExtractionLimits limits;
    // The path below the target folder whose presence makes the pack count as installed
    // ("f2" for a lesson folder, "sh_olum1.mmv" for a single movie); its top-level name is put
    // in place last. Empty: archive order.
    std::string placedLast;
    OnWriteFailure onWriteFailure = OnWriteFailure::KeepArchive;
};

enum class ExtractionOutcome {
    Extracted,    // every entry in place; the archive file is deleted
    Refused,      // nothing in place; the archive file is deleted
    WriteFailed,  // storage refused a write: see OnWriteFailure
};

struct ExtractionResult {
    bool ok = false;  // every entry in place
    ExtractionOutcome outcome = ExtractionOutcome::Refused;
    std::string error;  // empty when extracted
};

// Unpacks the archive file into targetFolder (absolute). Before anything is written the whole
// archive is checked, and any of these refuse it: an entry name the guard refuses
// (entry_names.h), two entries with one name, a name that is both a file and a folder, a
// symbolic link, an encrypted entry, an unknown compression method, entries that share or
// overlap their stored data, an entry over limits.maxEntryBytes or a sum of entry sizes over
// limits.maxTotalBytes, an unreadable archive or one without entries. A sum of entry sizes over
// the free storage is a write failure. While unpacking, a CRC mismatch or an entry longer or
// shorter than recorded refuses the archive. Files of the same name are replaced, others in
// the target folder are left alone. Never throws.
ExtractionResult extractArchive(const std::string& archivePath, const std::string& targetFolder,
                                const ExtractionOptions& options = {});

// Tests bytes against the deployment's expected digest for key (a pack address path such as
// "/kalvenor/miraty/olum/f2.zip"). Returns the empty text when they match, otherwise why not;
// a key without an expected digest never matches.
std::string verifyDigest(const catalogue::Deployment& deployment, const std::string& key,
                         const platform::Bytes& bytes);
// The same for a digest already taken (lower-case hex, as a download takes it while the bytes
// arrive).
std::string verifyTakenDigest(const catalogue::Deployment& deployment, const std::string& key,
                              const std::string& sha256Hex);
// The same for the bytes of a file, read piece by piece.
std::string verifyFileDigest(const catalogue::Deployment& deployment, const std::string& key,
                             const std::string& path);

}  // namespace miraty::content
