#include "content/extraction.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <memory>
#include <set>
#include <vector>

#include "content/entry_names.h"
#include "content/lesson_manifest.h"
#include "platform/digest.h"
#include "platform/parallel.h"
#include "platform/trace.h"
#include "platform/zip_reader.h"

namespace miraty::content {
namespace {

using platform::Files;
using platform::ZipEntry;
using platform::ZipReader;

constexpr const char* kTag = "content";

std::string joinPath(const std::string& folder, const std::string& relative) {
    if (relative.empty())
        return folder;
    if (folder.empty() || folder.back() == '/')
        return folder + relative;
    return folder + "/" + relative;
}

std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// One entry, by its normalised name.
struct Planned {
    std::size_t index = 0;
    std::string name;  // below the target folder; empty for the folder itself
    bool isDirectory = false;
};

struct Plan {
    std::vector<Planned> entries;
    std::set<std::string> folders;  // every folder the entries need, the target's own "" too
    std::uint64_t total = 0;        // sum of the file entries' sizes
};

// Why the entry refuses the archive, or the empty text.
std::string entryProblem(const ZipEntry& entry, const std::optional<std::string>& name,
                         const ExtractionLimits& limits) {
    if (!name)
        return "entry leaves the target folder: " + entry.name;
    if (entry.isSymlink)
        return "entry is a symbolic link: " + entry.name;
    if (entry.encrypted)
        return "entry is encrypted: " + entry.name;
    if (!entry.methodSupported)
        return "entry has an unknown compression method: " + entry.name;
    if (isManifestName(*name))
        return "entry name is reserved for the installed pack's manifest: " + entry.name;
    if (entry.isDirectory)
        return {};
    if (name->empty())
        return "entry names no file: " + entry.name;
    if (entry.size > limits.maxEntryBytes)
        return "entry too large: " + entry.name;
    return {};
}

// Checks every entry before anything is written; returns why the archive is refused.
std::string makePlan(const ZipReader& reader, const ExtractionLimits& limits, Plan& plan) {
    const std::vector<ZipEntry>& entries = reader.entries();
    std::set<std::string> names, files;
    plan.folders.insert("");
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        const std::optional<std::string> name = normaliseEntryName(entry.name);
        if (std::string problem = entryProblem(entry, name, limits); !problem.empty())
            return problem;
        if (!names.insert(*name).second)
            return "two entries with one name: " + *name;
        plan.entries.push_back({i, *name, entry.isDirectory});
        if (entry.isDirectory) {
            plan.folders.insert(*name);
        } else {
            files.insert(*name);
            plan.total += entry.size;
        }
        for (auto slash = name->find('/'); slash != std::string::npos;
             slash = name->find('/', slash + 1)) {
            plan.folders.insert(name->substr(0, slash));
        }
    }
    for (const std::string& file : files) {
        if (plan.folders.count(file))
            return "entry is both a file and a folder: " + file;
    }
    if (!reader.layoutProblem().empty())
        return reader.layoutProblem();
    if (plan.total > limits.maxTotalBytes)
        return "pack content too large: " + std::to_string(plan.total) + " bytes";
    return {};
}

// Threads inflating and writing entries at once.
constexpr std::size_t kMaxUnpackThreads = 4;

// What unpacking one entry came to.
struct Unpacked {
    ExtractionOutcome outcome = ExtractionOutcome::Extracted;
    std::string error;
};

// Inflates the planned entries below staging, each file written and its writeback started.
// Entries are begun in archive order (their diagnostic lines and folders come in that order) and
// inflated on a few threads at once, each with its own reader of the archive.
class Unpacker {
  public:
    Unpacker(const std::string& archive, const ZipReader& reader, const Plan& plan,
             const std::string& staging, std::size_t threads)
        : archive_(archive),
          reader_(reader),
          plan_(plan),
          staging_(staging),
          readers_(threads),
          results_(plan.entries.size()),
          written_(plan.entries.size()),
          digests_(plan.entries.size()) {}

    // The outcome of the first entry in archive order that failed (error set), or Extracted.
    ExtractionOutcome run(std::string& error) {
        const bool unpacked = platform::handOut(
            plan_.entries.size(), readers_.size(), [this](std::size_t i) { return begin(i); },
            [this](std::size_t i, std::size_t thread) { return work(i, thread); });
        for (const Unpacked& result : results_) {
            if (result.outcome != ExtractionOutcome::Extracted) {
                error = result.error;
                return result.outcome;
            }
        }
        if (!unpacked) {
            error = "cannot unpack " + archive_;
            return ExtractionOutcome::WriteFailed;
        }
        return ExtractionOutcome::Extracted;
    }

    // The files written, in archive order (empty for folders).
    const std::vector<std::string>& written() const { return written_; }
    // The SHA-256 of each file's bytes as written, in archive order (empty for folders).
    const std::vector<std::string>& digests() const { return digests_; }

  private:
    // Calling thread: the entry's diagnostic line and folders.
    platform::Handing begin(std::size_t i) {
        const Planned& p = plan_.entries[i];
        const ZipEntry& entry = reader_.entries()[p.index];
        const std::string path = joinPath(staging_, p.name);
        if (p.isDirectory) {
            trace(kTag, "DIR  --->" + entry.name);
            if (Files::createDirectories(path))
                return platform::Handing::Done;
            return stop(i, ExtractionOutcome::WriteFailed, "cannot create folder " + path);
        }
        trace(kTag, "FILE --->" + entry.name + "(" + std::to_string(entry.compressionRate()) + ")");
        // Made here, so threads never make one folder at once.
        if (!Files::createDirectories(parentOf(path)))
            return stop(i, ExtractionOutcome::WriteFailed, "cannot write " + path);
        return platform::Handing::Work;
    }

    // A worker thread: inflates entry i into its file.
    bool work(std::size_t i, std::size_t thread) {
        const Planned& p = plan_.entries[i];
        const ZipEntry& entry = reader_.entries()[p.index];
        const std::string path = joinPath(staging_, p.name);
        std::string why;
        std::unique_ptr<ZipReader>& reader = readers_[thread];
        if (!reader)
            reader = ZipReader::open(archive_, &why);
        if (!reader)
            return fail(i, ExtractionOutcome::Refused, "cannot inflate " + entry.name + ": " + why);
        errno = 0;
        platform::OutputFile out(path);
        if (!out.ok()) {
            // A name this file system will never take refuses the archive like a bad one.
            const bool neverHere = errno == ENAMETOOLONG || errno == EINVAL || errno == EILSEQ;
            return fail(i, neverHere ? ExtractionOutcome::Refused : ExtractionOutcome::WriteFailed,
                        (neverHere ? "this storage refuses the name " : "cannot write ") + path);
        }
        platform::Sha256 digest;
        const ZipReader::InflateStatus status = reader->inflateTo(
            p.index,
            [&out, &digest](const std::uint8_t* d, std::size_t n) {
                digest.add(d, n);
                return out.write(d, n);
            },
            &why);
        if (status == ZipReader::InflateStatus::BadContent)
            return fail(i, ExtractionOutcome::Refused, "cannot inflate " + entry.name + ": " + why);
        if (status == ZipReader::InflateStatus::SinkFailed || !out.finishFlushingLater())
            return fail(i, ExtractionOutcome::WriteFailed, "cannot write " + path);
        written_[i] = path;
        digests_[i] = digest.hex();
        return true;
    }

    bool fail(std::size_t i, ExtractionOutcome outcome, std::string error) {
        results_[i] = {outcome, std::move(error)};
        return false;
    }
    platform::Handing stop(std::size_t i, ExtractionOutcome outcome, std::string error) {
        fail(i, outcome, std::move(error));
        return platform::Handing::Stop;
    }

    const std::string& archive_;
    const ZipReader& reader_;
    const Plan& plan_;
    const std::string& staging_;
    std::vector<std::unique_ptr<ZipReader>> readers_;  // one a thread, opened on first use
    std::vector<Unpacked> results_;                    // each entry's, written by its thread
    std::vector<std::string> written_;
    std::vector<std::string> digests_;
};

// Flushes the written files (on a few threads at once), then the folders deepest first, so
// each holds its entries on storage before it is renamed.
bool flushUnpacked(const std::vector<std::string>& written, const Plan& plan,
                   const std::string& staging, std::size_t threads, std::string& error) {
    std::vector<char> unflushed(written.size(), 0);
    const bool flushed = platform::handOut(
        written.size(), threads,
        [&](std::size_t i) {
            return written[i].empty() ? platform::Handing::Done : platform::Handing::Work;
        },
        [&](std::size_t i, std::size_t) {
            if (Files::sync(written[i]))
                return true;
            unflushed[i] = 1;
            return false;
        });
    if (!flushed) {
        const auto it = std::find(unflushed.begin(), unflushed.end(), 1);
        error = "cannot flush " + (it != unflushed.end()
                                       ? written[static_cast<std::size_t>(it - unflushed.begin())]
                                       : staging);
        return false;
    }
    for (auto folder = plan.folders.rbegin(); folder != plan.folders.rend(); ++folder) {
        if (!Files::sync(joinPath(staging, *folder))) {
            error = "cannot flush " + joinPath(staging, *folder);
            return false;
        }
    }
    return true;
}

// Unpacks every planned entry below staging, each file and folder flushed to storage. Returns
// the outcome of the first entry in archive order that failed (error set), or Extracted.
ExtractionOutcome unpack(const std::string& archive, const ZipReader& reader, const Plan& plan,
                         const std::string& staging, Manifest& written, std::string& error) {
    const std::size_t threads = platform::workerThreads(kMaxUnpackThreads);
    Unpacker unpacker(archive, reader, plan, staging, threads);
    if (const ExtractionOutcome outcome = unpacker.run(error);
        outcome != ExtractionOutcome::Extracted)
        return outcome;
    for (std::size_t i = 0; i < plan.entries.size(); ++i) {
        if (!plan.entries[i].isDirectory)
            written.push_back({plan.entries[i].name, reader.entries()[plan.entries[i].index].size,
                               unpacker.digests()[i]});
    }
    // Storage has been taking each file while the next ones were inflated.
    if (!flushUnpacked(unpacker.written(), plan, staging, threads, error))
        return ExtractionOutcome::WriteFailed;
    return ExtractionOutcome::Extracted;
}

// Puts from (in staging) at to: one rename when nothing is there yet, otherwise the folder's
// content name by name. Notes the names that were not there before and the folders renamed
// into, for the flush and for taking them back.
class Placement {
  public:
    bool place(const std::string& from, const std::string& to) {
        if (!Files::exists(to)) {
            if (!Files::rename(from, to))
                return false;
            added_.push_back(to);
            touched_.insert(parentOf(to));
            return true;
        }
        if (Files::isDirectory(from) != Files::isDirectory(to))
            return false;
        if (!Files::isDirectory(from)) {
            touched_.insert(parentOf(to));
            return Files::rename(from, to);
        }
        std::vector<std::string> names = Files::list(from);
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            if (!place(from + "/" + name, to + "/" + name))
                return false;
        }
        return true;
    }
    bool flush() const {
        bool ok = true;
        for (const std::string& folder : touched_)
            ok = Files::sync(folder) && ok;
        return ok;
    }
    void takeBack() const {
        for (auto it = added_.rbegin(); it != added_.rend(); ++it)
            Files::removeTree(*it);
    }

  private:
    std::vector<std::string> added_;
    std::set<std::string> touched_;
};

// Top-level names in archive order, the one of placedLast moved to the end.
std::vector<std::string> placingOrder(const Plan& plan, const std::string& placedLast) {
    std::vector<std::string> tops;
    for (const Planned& p : plan.entries) {
        const std::string top = topOf(p.name);
        if (!top.empty() && std::find(tops.begin(), tops.end(), top) == tops.end())
            tops.push_back(top);
    }
    const std::optional<std::string> last = normaliseEntryName(placedLast);
    if (last && !last->empty()) {
        const auto it = std::find(tops.begin(), tops.end(), topOf(*last));
        if (it != tops.end())
            std::rotate(it, it + 1, tops.end());
    }
    return tops;
}

class Extraction {
  public:
    Extraction(const std::string& archive, const std::string& target,
               const ExtractionOptions& options)
        : archive_(archive),
          target_(target),
          staging_(Files::temporaryPath(archive, "staging")),
          options_(options) {}

    ExtractionResult run() {
        std::string error;
        std::unique_ptr<ZipReader> reader = ZipReader::open(archive_, &error);
        if (!reader)
            return refuse("unreadable archive: " + error);
        if (reader->entries().empty())
            return refuse("archive has no entries");
        Plan plan;
        if (std::string problem = makePlan(*reader, options_.limits, plan); !problem.empty())
            return refuse(problem);
        if (std::string problem = nameProblem(plan); !problem.empty())
            return refuse(problem);
        const std::optional<std::uint64_t> freeBytes = Files::freeSpace(target_);
        if (freeBytes && plan.total > *freeBytes)
            return writeFailed("not enough free storage: " + std::to_string(plan.total) +
                               " bytes needed, " + std::to_string(*freeBytes) + " free");

        Files::removeTree(staging_);
        if (!Files::createDirectories(staging_) || !Files::createDirectories(target_))
            return writeFailed("cannot create " + staging_);
        Manifest written;
        const ExtractionOutcome unpacked =
            unpack(archive_, *reader, plan, staging_, written, error);
        reader->close();
        if (unpacked == ExtractionOutcome::Refused)
            return refuse(error);
        if (unpacked == ExtractionOutcome::WriteFailed)
            return writeFailed(error);
        std::vector<std::string> order = placingOrder(plan, options_.placedLast);
        if (std::string why = addManifest(plan, written, order); !why.empty())
            return writeFailed(why);

        Placement placement;
        for (const std::string& top : order) {
            trace(kTag, "placing " + top);
            if (!placement.place(joinPath(staging_, top), joinPath(target_, top)))
                return writeFailed("cannot put " + top + " in place", &placement);
        }
        if (!placement.flush())
            return writeFailed("cannot flush what was put in place", &placement);
        Files::removeTree(staging_);
        trace(kTag, "removing archive " + archive_);
        Files::remove(archive_);
        Files::sync(parentOf(archive_));
        return {true, ExtractionOutcome::Extracted, {}};
    }

  private:
    // The placed-last name, normalised, when it is one of the pack's (else empty).
    std::string placedLast(const Plan& plan) const {
        const std::optional<std::string> last = normaliseEntryName(options_.placedLast);
        if (!last || last->empty())
            return {};
        const bool known = plan.folders.count(*last) > 0 ||
                           std::any_of(plan.entries.begin(), plan.entries.end(),
                                       [&](const Planned& p) { return p.name == *last; });
        return known ? *last : std::string();
    }

    // A name longer than this file system takes (a step over its longest name, or the whole
    // path over the longest path) can never be written here: it refuses the archive.
    std::string nameProblem(const Plan& plan) const {
        const long longestName = ::pathconf(target_.c_str(), _PC_NAME_MAX);
        const std::size_t maxName = longestName > 0 ? static_cast<std::size_t>(longestName) : 255;
        const std::size_t base = std::max(staging_.size(), target_.size()) + 1;
        const std::string last = placedLast(plan);
        for (const Planned& p : plan.entries) {
            // A placed file carries its manifest beside it, under a longer name.
            const std::string longest =
                !p.isDirectory && p.name == last ? p.name + kManifestSuffix : p.name;
            if (base + longest.size() >= PATH_MAX)
                return "entry name too long for this storage: " + p.name;
            for (std::size_t begin = 0; begin <= longest.size();) {
                const std::size_t end = std::min(longest.find('/', begin), longest.size());
                if (end - begin > maxName)
                    return "entry name too long for this storage: " + p.name;
                begin = end + 1;
            }
        }
        return {};
    }

    // Writes the manifest of the placed-last name into staging, and (for a placed file, whose
    // manifest lies beside it) places the manifest just before it. The empty text, or why not.
    std::string addManifest(const Plan& plan, const Manifest& written,
                            std::vector<std::string>& order) const {
        const std::string last = placedLast(plan);
        if (last.empty())
            return {};
        const bool folder = plan.folders.count(last) > 0;
        const std::string path = manifestPathFor(joinPath(staging_, last), folder);
        if (!writeManifest(path, manifestOfPlaced(written, last, folder)))
            return "cannot write the manifest " + path;
        const std::string top = topOf(last + kManifestSuffix);
        if (!folder && std::find(order.begin(), order.end(), top) == order.end())
            order.insert(order.end() - 1, top);
        return {};
    }

    ExtractionResult refuse(const std::string& why) {
        trace(kTag, "archive refused: " + why);
        Files::removeTree(staging_);
        Files::remove(archive_);
        return {false, ExtractionOutcome::Refused, why};
    }

    ExtractionResult writeFailed(const std::string& why, const Placement* placement = nullptr) {
        trace(kTag, "extraction stopped: " + why);
        Files::removeTree(staging_);
        if (options_.onWriteFailure == OnWriteFailure::TakeBack) {
            if (placement)
                placement->takeBack();
            Files::remove(archive_);
        }
        return {false, ExtractionOutcome::WriteFailed, why};
    }

    std::string archive_, target_, staging_;
    const ExtractionOptions& options_;
};

}  // namespace

ExtractionResult extractArchive(const std::string& archivePath, const std::string& targetFolder,
                                const ExtractionOptions& options) {
    return Extraction(archivePath, targetFolder, options).run();
}

std::string verifyDigest(const catalogue::Deployment& deployment, const std::string& key,
                         const platform::Bytes& bytes) {
    return verifyTakenDigest(deployment, key, platform::sha256Hex(bytes));
}

std::string verifyTakenDigest(const catalogue::Deployment& deployment, const std::string& key,
                              const std::string& sha256Hex) {
    const std::optional<std::string> expected = deployment.digest(key);
    if (!expected)
        return "no expected digest for " + key;
    if (sha256Hex.empty() || sha256Hex != *expected)
        return "digest mismatch for " + key;
    return {};
}

std::string verifyFileDigest(const catalogue::Deployment& deployment, const std::string& key,
                             const std::string& path) {
    if (!deployment.digest(key))
        return "no expected digest for " + key;
    const std::optional<std::string> actual = platform::sha256FileHex(path);
    if (!actual)
        return "the archive cannot be read: " + path;
    return verifyTakenDigest(deployment, key, *actual);
}

}  // namespace miraty::content
