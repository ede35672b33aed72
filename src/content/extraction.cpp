#include "content/extraction.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/digest.h"
#include "platform/trace.h"
#include "platform/zip_reader.h"

namespace miraty::content {
namespace {

using platform::Files;
using platform::ZipEntry;
using platform::ZipReader;

constexpr const char* kTag = "content";

std::string joinPath(const std::string& folder, const std::string& relative) {
    if (folder.empty() || folder.back() == '/')
        return folder + relative;
    return folder + "/" + relative;
}

// The entry name as a path below the target folder ("f2/o_f2_a1.mmv"), or nullopt when the
// name could reach anything outside it.
std::optional<std::string> resolveEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/' || name.find('\\') != std::string::npos) {
        return std::nullopt;
    }
    if (name.find(':') != std::string::npos)
        return std::nullopt;  // "C:..." and the like
    std::vector<std::string> parts;
    std::size_t begin = 0;
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        const std::string part = name.substr(begin, end - begin);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    if (parts.empty())
        return std::nullopt;
    std::string path = parts[0];
    for (std::size_t i = 1; i < parts.size(); ++i)
        path += "/" + parts[i];
    return path;
}

// Why the entry refuses the archive, or the empty text.
std::string entryProblem(const ZipEntry& entry, const std::optional<std::string>& resolved,
                         const ExtractionLimits& limits, std::optional<std::uint64_t> freeBytes) {
    if (!resolved)
        return "entry leaves the target folder: " + entry.name;
    if (entry.isSymlink)
        return "entry is a symbolic link: " + entry.name;
    if (entry.isDirectory)
        return {};
    if (entry.size > limits.maxEntryBytes)
        return "entry too large: " + entry.name;
    if (freeBytes && entry.size > *freeBytes)
        return "not enough free storage for " + entry.name;
    return {};
}

ExtractionResult refuse(const std::string& archivePath, const std::string& why) {
    trace(kTag, "archive refused: " + why);
    Files::remove(archivePath);
    return {false, ExtractionOutcome::Refused, why};
}

ExtractionResult writeFailed(const std::string& why) {
    trace(kTag, "extraction stopped: " + why);
    return {false, ExtractionOutcome::WriteFailed, why};
}

}  // namespace

ExtractionResult extractArchive(const std::string& archivePath, const std::string& targetFolder,
                                const ExtractionLimits& limits) {
    std::string error;
    std::unique_ptr<ZipReader> reader = ZipReader::open(archivePath, &error);
    if (!reader)
        return refuse(archivePath, "unreadable archive: " + error);
    const std::vector<ZipEntry>& entries = reader->entries();
    if (entries.empty()) {
        reader->close();
        return refuse(archivePath, "archive has no entries");
    }

    const std::optional<std::uint64_t> freeBytes = Files::freeSpace(targetFolder);
    std::vector<std::string> targets;
    for (const ZipEntry& entry : entries) {
        const std::optional<std::string> resolved = resolveEntryName(entry.name);
        const std::string problem = entryProblem(entry, resolved, limits, freeBytes);
        if (!problem.empty()) {
            reader->close();
            return refuse(archivePath, problem);
        }
        targets.push_back(joinPath(targetFolder, *resolved));
    }

    for (std::size_t i = 0; i < entries.size(); ++i) {
        const ZipEntry& entry = entries[i];
        if (entry.isDirectory) {
            trace(kTag, "DIR  --->" + entry.name);
            if (!Files::createDirectories(targets[i])) {
                return writeFailed("cannot create folder " + targets[i]);
            }
            continue;
        }
        trace(kTag, "FILE --->" + entry.name + "(" + std::to_string(entry.compressionRate()) + ")");
        std::optional<platform::Bytes> bytes = reader->inflate(i, &error);
        if (!bytes)
            return writeFailed("cannot inflate " + entry.name + ": " + error);
        if (!Files::write(targets[i], *bytes))
            return writeFailed("cannot write " + targets[i]);
    }
    reader->close();
    Files::remove(archivePath);
    return {true, ExtractionOutcome::Extracted, {}};
}

std::string verifyDigest(const catalogue::Deployment& deployment, const std::string& key,
                         const platform::Bytes& bytes) {
    const std::optional<std::string> expected = deployment.digest(key);
    if (!expected)
        return "no expected digest for " + key;
    if (platform::sha256Hex(bytes) != *expected)
        return "digest mismatch for " + key;
    return {};
}

}  // namespace miraty::content
