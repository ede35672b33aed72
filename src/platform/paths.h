#pragma once
// Small text operations on '/'-separated paths.
#include <string>

namespace miraty::platform {

// The folder part of a path ("." when it has none).
inline std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The last name of a path.
inline std::string nameOf(const std::string& path) {
    return path.substr(path.find_last_of('/') + 1);
}

inline bool endsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace miraty::platform
