/*
 * Records files that a test has placed in storage: the paths are listed first, then each file is
 * hashed and measured from disk, and one write at the end stores all the records.
 */
#include "installed_packs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "content/lesson_manifest.h"
#include "platform/digest.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;

// Every regular file below folder, relative to it and sorted, manifests left out.
std::vector<std::string> filesBelow(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const std::string path = fs::relative(entry.path(), folder).string();
        if (entry.is_regular_file() && !content::isManifestName(path))
            out.push_back(path);
    }
    // Directory iteration has no defined order; sorting gives the same manifest for the same
    // files.
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

void writeManifestOfFiles(const std::string& placed, bool placedIsFolder) {
    const std::vector<std::string> paths =
        placedIsFolder ? filesBelow(placed)
                       : std::vector<std::string>{fs::path(placed).filename().string()};
    const std::string base = content::manifestBaseFor(placed, placedIsFolder);
    content::Manifest manifest;
    for (const std::string& path : paths) {
        const std::optional<std::string> digest = platform::sha256FileHex(base + "/" + path);
        // A failed assertion returns from this function at once, so no manifest is written, but
        // the calling test goes on.
        ASSERT_TRUE(digest) << path;
        manifest.push_back({path, fs::file_size(base + "/" + path), *digest});
    }
    ASSERT_TRUE(content::writeManifest(content::manifestPathFor(placed, placedIsFolder), manifest));
}

}  // namespace miraty::test
