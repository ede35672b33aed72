#include "digests.h"

#include <filesystem>
#include <vector>

#include "catalogue/catalogue.h"
#include "content/entry_names.h"
#include "platform/digest.h"
#include "platform/zip_reader.h"
#include "static_files.h"

namespace miraty::devserver {
namespace fs = std::filesystem;

namespace {

// The packs' folder in the served tree: the pack root without its slashes.
const std::string kPackFolder = [] {
    const std::string root = catalogue::kPackRoot;  // "/kalvenor/miraty/"
    return root.substr(1, root.size() - 2);
}();

// Adds the storage keys of the archive's file entries; folder is where the app unpacks it,
// relative to the storage root ("olum", "olum/sher", "" for the shared packs).
void addEntryDigests(const std::string& archivePath, const std::string& folder, Digests& out) {
    auto archive = platform::ZipReader::open(archivePath);
    if (!archive)
        return;
    const auto& entries = archive->entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        // The name the app unpacks the entry to, through the app's own entry-name guard.
        const auto name = content::normaliseEntryName(entries[i].name);
        if (entries[i].isDirectory || !name || name->empty())
            continue;
        if (auto bytes = archive->inflate(i))
            out[catalogue::kStorageRoot + (folder.empty() ? "" : folder + "/") + *name] =
                platform::sha256Hex(bytes->data(), bytes->size());
    }
}

}  // namespace

std::string sha256Hex(const std::string& bytes) {
    return platform::sha256Hex(bytes.data(), bytes.size());
}

std::optional<Digests> contentDigests(const std::string& contentDir, std::string* error) {
    const fs::path packs = fs::path(contentDir) / kPackFolder;
    std::error_code ec;
    Digests out;
    if (!fs::is_directory(packs, ec))
        return out;
    std::vector<fs::path> archives;
    for (fs::recursive_directory_iterator it(packs, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file() && it->path().extension() == ".zip")
            archives.push_back(it->path());
    if (ec) {
        if (error)
            *error = "cannot list " + packs.string() + ": " + ec.message();
        return std::nullopt;
    }
    for (const fs::path& archive : archives) {
        const fs::path relative = archive.lexically_relative(packs);
        auto bytes = readWholeFile(archive.string());
        if (!bytes)
            continue;
        out[catalogue::kPackRoot + relative.generic_string()] = sha256Hex(*bytes);
        addEntryDigests(archive.string(), relative.parent_path().generic_string(), out);
    }
    return out;
}

}  // namespace miraty::devserver
