#pragma once
// Maps request paths onto files of a served folder without ever leaving it.
#include <optional>
#include <string>

namespace miraty::devserver {

// The file for `relative` (the request path after its mount prefix, still percent-decoded by
// the HTTP layer) inside `root`, or nullopt when the path is empty, names a folder, holds a
// "." or ".." step, a backslash or a NUL, or resolves (through links) outside root.
std::optional<std::string> resolveInside(const std::string& root, const std::string& relative);

// The whole file, or nullopt when it cannot be read.
std::optional<std::string> readWholeFile(const std::string& path);

}  // namespace miraty::devserver
