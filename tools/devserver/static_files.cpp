/*
 * Decides which file, if any, a request path may name. The text is checked step by step first,
 * then the path is resolved through links and must be a regular file below the resolved root.
 * Failures of either stage give the same empty result.
 */
#include "static_files.h"

#include <filesystem>

namespace miraty::devserver {
namespace fs = std::filesystem;

namespace {

bool safeSteps(const std::string& relative) {
    if (relative.empty() || relative.front() == '/')
        return false;
    if (relative.find('\\') != std::string::npos || relative.find('\0') != std::string::npos)
        return false;
    std::size_t start = 0;
    // "<=" admits one more pass after a trailing slash: "a/" ends with an empty step and is
    // refused.
    while (start <= relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::string step =
            relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        if (step.empty() || step == "." || step == "..")
            return false;
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return true;
}

}  // namespace

std::optional<std::string> resolveInside(const std::string& root, const std::string& relative) {
    if (!safeSteps(relative))
        return std::nullopt;
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(root, ec);
    if (ec)
        return std::nullopt;
    const fs::path file = fs::weakly_canonical(base / relative, ec);
    if (ec || !fs::is_regular_file(file, ec))
        return std::nullopt;
    // The resolved file must still lie below the root (links could point elsewhere).
    auto b = base.begin();
    auto f = file.begin();
    // Compares whole path steps, so /srv/content-old does not count as lying below /srv/content.
    for (; b != base.end(); ++b, ++f)
        if (f == file.end() || *b != *f)
            return std::nullopt;
    return file.string();
}

}  // namespace miraty::devserver
