#pragma once
// Movie bundles made with Qt's resource compiler: one binary resource file holding a set of
// files under the names a movie uses (main.qml, data.js, tune.wav, ...). The same files give
// the same bytes: the format written carries no file times.
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace miraty::movies {

// (name in the bundle, file on disk)
using BundleFiles = std::vector<std::pair<std::string, std::string>>;

// Runs rcc (the executable at rccPath) over files, writing a description file into workDir.
// The bundle's bytes, or nullopt after a message on stderr.
std::optional<std::string> makeBundle(const std::string& rccPath, const std::string& workDir,
                                      const BundleFiles& files);

// Every regular file below folder, by its relative path, sorted.
BundleFiles folderFiles(const std::string& folder);

}  // namespace miraty::movies
