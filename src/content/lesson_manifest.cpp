/*
 * Writes, reads and checks the list of files that an installed pack brought. manifestOfPlaced()
 * cuts an extraction's list down to one placed name, and manifestText() and parseManifest() turn
 * such a list into lines and back. checkInstalled() is the quick test, by sizes alone, while
 * bytesProblem() hashes every listed file until one differs. All of them rely on manifestPathFor()
 * and manifestBaseFor() agreeing on where the manifest lies and where its paths start.
 */
#include "content/lesson_manifest.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>

#include "platform/digest.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "platform/trace.h"

namespace miraty::content {
namespace {

using platform::Files;

using platform::endsWith;
using platform::nameOf;
using platform::parentOf;

constexpr const char* kTag = "content";

// Upper-case digits are refused because bytesProblem() compares digests as plain text.
bool isHex(const std::string& text) {
    return text.size() == 64 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

}  // namespace

// A folder "olum/f2" gives "olum/f2/manifest.sha256"; a file "sher/sh_f3_a1.mmv" gives
// "sher/sh_f3_a1.mmv.manifest.sha256".
std::string manifestPathFor(const std::string& placed, bool placedIsFolder) {
    return placedIsFolder ? placed + "/" + kManifestName : placed + kManifestSuffix;
}

// For a placed file the paths start from its parent folder, so its one entry is the bare file
// name.
std::string manifestBaseFor(const std::string& placed, bool placedIsFolder) {
    return placedIsFolder ? placed : parentOf(placed);
}

// Only the last part of the path counts, so a manifest name is recognised at any depth.
bool isManifestName(const std::string& normalised) {
    const std::string name = nameOf(normalised);
    return name == kManifestName || endsWith(name, kManifestSuffix);
}

// The path stands last because it may contain blanks; a line break in it would split the entry, so
// paths must not have one.
std::string manifestText(const Manifest& manifest) {
    std::string text;
    for (const ManifestEntry& e : manifest)
        text += e.sha256 + " " + std::to_string(e.size) + " " + e.path + "\n";
    return text;
}

// All or nothing: one bad line rejects the whole list. Empty text is not an error and gives an
// empty list.
std::optional<Manifest> parseManifest(const std::string& text) {
    Manifest manifest;
    std::size_t begin = 0;
    while (begin < text.size()) {
        const std::size_t end = text.find('\n', begin);
        if (end == std::string::npos)
            return std::nullopt;  // cut short
        const std::string line = text.substr(begin, end - begin);
        begin = end + 1;
        const auto first = line.find(' ');
        // Only the first two blanks separate fields, so a path such as "a b.mmv" stays whole.
        const auto second = first == std::string::npos ? first : line.find(' ', first + 1);
        if (second == std::string::npos)
            return std::nullopt;
        ManifestEntry entry;
        entry.sha256 = line.substr(0, first);
        const std::string size = line.substr(first + 1, second - first - 1);
        entry.path = line.substr(second + 1);
        // The digits test has to come before strtoull, which would accept a sign and read "12x" as
        // 12. Two blanks in a row leave the size empty and are refused too.
        if (!isHex(entry.sha256) || size.empty() || entry.path.empty() ||
            !std::all_of(size.begin(), size.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return std::nullopt;
        entry.size = std::strtoull(size.c_str(), nullptr, 10);
        manifest.push_back(std::move(entry));
    }
    return manifest;
}

bool writeManifest(const std::string& path, const Manifest& manifest) {
    const std::string text = manifestText(manifest);
    return Files::write(path, platform::Bytes(text.begin(), text.end()));
}

std::optional<Manifest> readManifest(const std::string& path) {
    const std::optional<platform::Bytes> bytes = Files::read(path);
    if (!bytes)
        return std::nullopt;
    return parseManifest(std::string(bytes->begin(), bytes->end()));
}

// Stops at the first entry that does not fit, in manifest order. Files on storage that the
// manifest does not list go unnoticed.
std::string sizeProblem(const std::string& base, const Manifest& manifest) {
    for (const ManifestEntry& e : manifest) {
        struct stat info {};
        const std::string path = base + "/" + e.path;
        if (::stat(path.c_str(), &info) != 0)
            return "missing: " + e.path;
        if (!S_ISREG(info.st_mode))
            return "not a file: " + e.path;
        if (static_cast<std::uint64_t>(info.st_size) != e.size)
            return e.path + " has " + std::to_string(info.st_size) + " bytes, not " +
                   std::to_string(e.size);
    }
    return {};
}

// Any failure to stat the placed name counts as Missing, whatever files lie beside it. why is
// written only for Damaged, so the caller's text stays as it was otherwise.
InstalledState checkInstalled(const std::string& placed, bool placedIsFolder, std::string* why) {
    struct stat info {};
    if (::stat(placed.c_str(), &info) != 0)
        return InstalledState::Missing;
    const bool folder = placedIsFolder;
    const std::string manifestPath = manifestPathFor(placed, folder);
    std::string problem;
    // The kind is tested first because the manifest's place follows from the expected kind, not
    // from what was found.
    if (S_ISDIR(info.st_mode) != folder) {
        problem =
            (folder ? "a file in place of the folder " : "a folder in place of the file ") + placed;
    } else if (!Files::exists(manifestPath)) {
        // Installed before packs carried a manifest, or the manifest was lost: the files were
        // never checked against the pack's digest, so nothing vouches for them. A manifest is
        // only ever written from bytes of a digest-tested archive.
        problem = "no manifest " + manifestPath;
    } else if (const std::optional<Manifest> manifest = readManifest(manifestPath); !manifest) {
        problem = "unreadable manifest " + manifestPath;
    } else {
        problem = sizeProblem(manifestBaseFor(placed, folder), *manifest);
    }
    if (problem.empty())
        return InstalledState::Intact;
    if (why)
        *why = problem;
    return InstalledState::Damaged;
}

// A file that cannot be read is reported just as a changed one is, and the first problem ends the
// search.
std::string bytesProblem(const std::string& placed, bool placedIsFolder) {
    const std::string manifestPath = manifestPathFor(placed, placedIsFolder);
    const std::optional<Manifest> manifest = readManifest(manifestPath);
    if (!manifest)
        return "no readable manifest " + manifestPath;
    const std::string base = manifestBaseFor(placed, placedIsFolder);
    for (const ManifestEntry& e : *manifest) {
        const std::optional<std::string> digest = platform::sha256FileHex(base + "/" + e.path);
        if (!digest)
            return "cannot read " + e.path;
        if (*digest != e.sha256)
            return "the bytes of " + e.path + " are not the installed ones";
    }
    return {};
}

void takeBackInstalled(const std::string& placed, bool placedIsFolder) {
    // The readiness name first: a pack without it counts as not installed whatever is left.
    Files::removeTree(placed);
    // A folder's manifest went with the tree. If the app ends before this line, the manifest left
    // behind does no harm to the state: checkInstalled() looks for the placed name first and
    // answers Missing.
    if (!placedIsFolder)
        Files::remove(manifestPathFor(placed, false));
    // Last, since the placed name and the manifest beside it are both entries of this parent
    // folder.
    Files::sync(parentOf(placed));
}

Manifest manifestOfPlaced(const Manifest& written, const std::string& placedLast,
                          bool placedIsFolder) {
    Manifest manifest;
    // The closing slash keeps neighbours apart: for "olum/f2", the file "olum/f2/a.mmv" is listed
    // as "a.mmv", while "olum/f20/a.mmv" does not match.
    const std::string prefix = placedLast + "/";
    // Files outside the placed name are left out. The paths are shortened to start from the folder
    // manifestBaseFor() gives, so "sher/sh_f3_a1.mmv" placed as a file becomes "sh_f3_a1.mmv".
    for (const ManifestEntry& e : written) {
        if (placedIsFolder && e.path.rfind(prefix, 0) == 0)
            manifest.push_back({e.path.substr(prefix.size()), e.size, e.sha256});
        else if (!placedIsFolder && e.path == placedLast)
            manifest.push_back({nameOf(e.path), e.size, e.sha256});
    }
    return manifest;
}

}  // namespace miraty::content
