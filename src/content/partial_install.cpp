#include "content/partial_install.h"

#include <algorithm>
#include <set>

#include "platform/files.h"
#include "platform/zip_reader.h"

namespace miraty::content {
namespace {

// Every path from the first step below the folder down to the entry itself:
// "f2/sub/a.mmv" gives "f2", "f2/sub", "f2/sub/a.mmv".
std::vector<std::string> stepsOf(const std::string& name) {
    std::vector<std::string> steps;
    std::string path;
    std::size_t begin = 0;
    while (begin < name.size()) {
        const std::size_t end = std::min(name.find('/', begin), name.size());
        const std::string part = name.substr(begin, end - begin);
        if (part == "..")
            break;  // such names are left alone
        if (!part.empty() && part != ".") {
            path += (path.empty() ? "" : "/") + part;
            steps.push_back(path);
        }
        begin = end + 1;
    }
    return steps;
}

}  // namespace

PartialInstall::PartialInstall(const std::string& archivePath, const std::string& targetFolder) {
    std::unique_ptr<platform::ZipReader> reader = platform::ZipReader::open(archivePath);
    if (!reader)
        return;
    std::set<std::string> seen;
    for (const platform::ZipEntry& entry : reader->entries()) {
        for (const std::string& step : stepsOf(entry.name)) {
            const std::string target = targetFolder + "/" + step;
            if (!seen.insert(target).second)
                continue;
            if (!platform::Files::exists(target))
                added_.push_back(target);
        }
    }
    reader->close();
}

void PartialInstall::undo() const {
    std::vector<std::string> paths = added_;
    // Deeper paths first, so a folder is empty by the time its turn comes.
    std::sort(paths.begin(), paths.end(), [](const std::string& a, const std::string& b) {
        return std::count(a.begin(), a.end(), '/') > std::count(b.begin(), b.end(), '/');
    });
    for (const std::string& path : paths)
        platform::Files::remove(path);
}

}  // namespace miraty::content
