#include "digests.h"

#include <zip.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <vector>

#include "catalogue/catalogue.h"
#include "platform/digest.h"
#include "static_files.h"

namespace miraty::devserver {
namespace fs = std::filesystem;

namespace {

// The packs' folder in the served tree: the pack root without its slashes.
const std::string kPackFolder = [] {
    const std::string root = catalogue::kPackRoot;  // "/kalvenor/miraty/"
    return root.substr(1, root.size() - 2);
}();

bool climbs(const std::string& name) {
    if (name.empty() || name.front() == '/' || name.find('\\') != std::string::npos)
        return true;
    std::istringstream steps(name);
    std::string step;
    while (std::getline(steps, step, '/'))
        if (step == "..")
            return true;
    return false;
}

std::optional<std::string> entryBytes(zip_t* archive, zip_uint64_t index, zip_uint64_t size) {
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return std::nullopt;
    std::string bytes(size, '\0');
    const zip_int64_t got = size ? zip_fread(file, bytes.data(), size) : 0;
    zip_fclose(file);
    if (got < 0 || static_cast<zip_uint64_t>(got) != size)
        return std::nullopt;
    return bytes;
}

// Adds the storage keys of the archive's file entries; folder is where the app unpacks it,
// relative to the storage root ("olum", "olum/sher", "" for the shared packs).
void addEntryDigests(const std::string& archivePath, const std::string& folder, Digests& out) {
    int err = 0;
    zip_t* archive = zip_open(archivePath.c_str(), ZIP_RDONLY, &err);
    if (!archive)
        return;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        if (zip_stat_index(archive, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME))
            continue;
        const std::string name = st.name;
        if (name.back() == '/' || climbs(name))
            continue;
        if (auto bytes = entryBytes(archive, i, st.size))
            out[catalogue::kStorageRoot + (folder.empty() ? "" : folder + "/") + name] =
                sha256Hex(*bytes);
    }
    zip_close(archive);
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

Digests parseDigests(const std::string& text) {
    Digests out;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t gap = line.find("  ");
        if (gap != 64)
            continue;
        const std::string hex = line.substr(0, 64);
        if (!std::all_of(hex.begin(), hex.end(),
                         [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }))
            continue;
        const std::string key = line.substr(66);
        if (!key.empty())
            out[key] = hex;
    }
    return out;
}

}  // namespace miraty::devserver
