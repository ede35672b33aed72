#pragma once
// ZIP archives whose bytes depend only on their entries: entries in the given order, one fixed
// entry time (set as DOS time fields, so the machine's time zone plays no part), fixed
// permissions, deflate for every file entry. The content pipeline packs with it and the tests
// make their archives with it.
#include <optional>
#include <string>
#include <vector>

namespace miraty::tools {

struct ZipInput {
    enum class Kind { File, Folder, Symlink };
    std::string name;   // a name ending in "/" is a folder entry
    std::string bytes;  // file content, or a symbolic link's target; ignored for folders
    Kind kind = Kind::File;
};

// The archive's bytes, or nullopt with a reason in *error. No entries make the bare end record.
std::optional<std::string> zipBytes(const std::vector<ZipInput>& entries,
                                    std::string* error = nullptr);

}  // namespace miraty::tools
