#pragma once
// The manifest of an installed pack: every file it brought, with its size and SHA-256, taken
// by the extraction from the bytes it wrote (which came from the digest-tested archive) and put
// in place before the pack's readiness name. A pack whose placed name is a folder ("olum/f2",
// "tashvigh") carries it inside, as kManifestName, listing the folder's files; a pack placed as
// one file ("sher/sh_f3_a1.mmv") carries it beside that file, as its name + kManifestSuffix.
// No pack may bring a file of either name (the extraction refuses it).
//
// One line a file: 64 lower-case hex digits, a blank, the size in bytes, a blank, the path
// relative to the manifest's folder (a normalised entry name: no control characters).
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace miraty::content {

inline constexpr const char* kManifestName = "manifest.sha256";
inline constexpr const char* kManifestSuffix = ".manifest.sha256";

struct ManifestEntry {
    std::string path;  // relative to the manifest's folder
    std::uint64_t size = 0;
    std::string sha256;  // lower-case hex
    bool operator==(const ManifestEntry&) const = default;
};
using Manifest = std::vector<ManifestEntry>;

// Where the manifest of a placed name (absolute) lives, and the folder its paths start from.
std::string manifestPathFor(const std::string& placed, bool placedIsFolder);
std::string manifestBaseFor(const std::string& placed, bool placedIsFolder);
// Whether a normalised entry name names a manifest.
bool isManifestName(const std::string& normalised);

std::string manifestText(const Manifest& manifest);
// nullopt when any line is malformed.
std::optional<Manifest> parseManifest(const std::string& text);
// Written whole and flushed (platform::Files::write).
bool writeManifest(const std::string& path, const Manifest& manifest);
std::optional<Manifest> readManifest(const std::string& path);

// Why the files at base do not have the manifest's sizes (a file missing, a folder in its
// place, another size), or the empty text. Reads no file's bytes.
std::string sizeProblem(const std::string& base, const Manifest& manifest);

// What the check of an installed pack found.
enum class InstalledState {
    Missing,  // the placed name is not there: not installed
    Intact,   // its manifest is there and every file has its size
    Damaged,  // no manifest or one that cannot be read, or a file without its size
};

// Checks the pack placed at placed (absolute), a folder or a file as placedIsFolder says (the
// other kind in its place is damage). A pack without its manifest (installed before manifests
// existed, or the manifest lost) is damaged: the caller takes it back and it is downloaded
// again once. why tells what was damaged.
InstalledState checkInstalled(const std::string& placed, bool placedIsFolder,
                              std::string* why = nullptr);

// Why the files of the pack placed at placed do not have the bytes its manifest lists (each
// file hashed from storage), or the empty text; a missing or unreadable manifest is a problem
// too. Reads every file: for the background thread.
std::string bytesProblem(const std::string& placed, bool placedIsFolder);

// Takes an installed pack back: its placed name and, for a placed file, the manifest beside it.
void takeBackInstalled(const std::string& placed, bool placedIsFolder);

// The manifest of the placed name placedLast (a normalised name below an extraction's target
// folder) out of every file the extraction wrote (paths below the target folder).
Manifest manifestOfPlaced(const Manifest& written, const std::string& placedLast,
                          bool placedIsFolder);

}  // namespace miraty::content
