#pragma once
// Maps request paths onto files of a served folder without ever leaving it.
#include <optional>
#include <string>

#include "common/files.h"

namespace miraty::devserver {

// The file for `relative` (the request path after its mount prefix, still percent-decoded by
// the HTTP layer) inside `root`, or nullopt when the path is empty, names a folder, holds a
// "." or ".." step, a backslash or a NUL, or resolves (through links) outside root.
std::optional<std::string> resolveInside(const std::string& root, const std::string& relative);

// readWholeFile(path): the whole file, or nullopt when it cannot be read.
using tools::readWholeFile;

}  // namespace miraty::devserver
