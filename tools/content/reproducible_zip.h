#pragma once
// ZIP archives whose bytes depend only on their entries: fixed order, fixed timestamps,
// fixed permissions, deflate for every file entry.
#include <optional>
#include <string>
#include <vector>

namespace miraty::pipeline {

struct ZipInput {
    std::string name;   // a name ending in "/" is a folder entry
    std::string bytes;  // file content; ignored for folders
};

// The archive's bytes, or nullopt with a reason. scratchFile is used while it is made.
std::optional<std::string> makeZip(const std::vector<ZipInput>& entries,
                                   const std::string& scratchFile, std::string* error);

}  // namespace miraty::pipeline
