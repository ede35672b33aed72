#pragma once
// The text of a digests file: one "sha256-hex  key" line per entry, sorted by key, as
// sha256sum writes them.
#include <map>
#include <string>

namespace miraty::tools {

// digests: key -> lower-case hex SHA-256.
inline std::string digestsText(const std::map<std::string, std::string>& digests) {
    std::string text;
    for (const auto& [key, hex] : digests)
        text += hex + "  " + key + "\n";
    return text;
}

}  // namespace miraty::tools
