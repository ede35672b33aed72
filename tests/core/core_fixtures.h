#pragma once
// Small helpers of the core tests: a temporary folder, files, and watching the trace.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/trace.h"
#include "support/sql_files.h"
#include "support/test_servers.h"

namespace miraty::test {

// A fresh folder under the system's temporary folder, removed with everything in it.
class TempFolder {
  public:
    TempFolder() : path_(makeTemporaryDir("miraty-core")) {}
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    std::string operator/(const std::string& relative) const { return path_ + "/" + relative; }

  private:
    std::string path_;
};

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

inline std::string readText(const std::string& path);

// An install directory holding the database template built from the shipped schema, and app
// storage for its working copy.
struct DatabaseDirs {
    TempFolder root;
    std::string templatePath = root / "install/db/brimo.idf";
    std::string workingPath = root / "storage/db/brimo.idf";
    DatabaseDirs() {
        writeText(templatePath, "");
        runSql(templatePath, readText(std::string(MIRATY_SOURCE_DIR) + "/assets/db/schema.sql"));
    }
};

inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every path below root, relative to it, sorted ("f2", "f2/a.mmv").
inline std::vector<std::string> listTree(const std::string& root) {
    std::vector<std::string> out;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(root, ec);
         it != std::filesystem::recursive_directory_iterator(); ++it) {
        out.push_back(std::filesystem::relative(it->path(), root).string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Collects the trace lines written while it lives.
class TraceLines {
  public:
    TraceLines() {
        setTraceSink(
            [this](std::string_view, std::string_view line) { lines_.emplace_back(line); });
    }
    ~TraceLines() { setTraceSink(nullptr); }
    const std::vector<std::string>& lines() const { return lines_; }
    bool contains(const std::string& line) const {
        return std::find(lines_.begin(), lines_.end(), line) != lines_.end();
    }
    bool containsPrefix(const std::string& prefix) const {
        return std::any_of(lines_.begin(), lines_.end(),
                           [&prefix](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    }
    void clear() { lines_.clear(); }

  private:
    std::vector<std::string> lines_;
};

}  // namespace miraty::test
