#pragma once
// The content server's four information pages, opened by the app in the system browser:
// "/panel/about", "/panel/help", "/panel/friend", "/panel/sokhan". Persian, UTF-8, right to left.
#include <optional>
#include <string>

namespace miraty::devserver {

// The page for a request path, or nullopt when the path is not one of the four.
std::optional<std::string> infoPage(const std::string& path);

}  // namespace miraty::devserver
