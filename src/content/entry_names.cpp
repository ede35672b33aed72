/*
 * Reduces the different spellings of an entry name to one relative path, so callers can compare
 * names as plain text, and cuts out its first step.
 */
#include "content/entry_names.h"

#include <vector>

#include "platform/files.h"

namespace miraty::content {

std::optional<std::string> normaliseEntryName(const std::string& name) {
    if (name.empty() || name[0] == '/')
        return std::nullopt;
    for (const char c : name) {
        // Bytes of UTF-8 letters would be negative as signed chars and be refused as control
        // characters.
        const auto u = static_cast<unsigned char>(c);
        if (c == '\\' || c == ':' || c == platform::kTemporaryMark || u < 0x20 || u == 0x7f)
            return std::nullopt;
    }
    std::vector<std::string> parts;
    std::size_t begin = 0;
    // Steps are resolved from left to right, so "a/../../a" is refused at its second "..",
    // although it would come back in.
    while (begin <= name.size()) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        const std::string part = name.substr(begin, end - begin);
        if (part == "..") {
            if (parts.empty())
                return std::nullopt;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        begin = end + 1;
    }
    std::string path;
    for (const std::string& part : parts)
        path += (path.empty() ? "" : "/") + part;
    return path;
}

std::string topOf(const std::string& normalised) {
    // Without a slash the whole name is returned, and the empty name stays empty.
    return normalised.substr(0, normalised.find('/'));
}

}  // namespace miraty::content
