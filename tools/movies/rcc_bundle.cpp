/*
 * Packs files into one binary resource by writing an XML description, running rcc on it and
 * reading the output back into memory. folderFiles yields a list in the form makeBundle takes. The
 * description and output have fixed names in workDir, so calls running at the same time need
 * separate directories.
 */
#include "rcc_bundle.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include "common/markup.h"

extern char** environ;

namespace miraty::movies {

namespace fs = std::filesystem;

namespace {

// args must hold at least the program's path, which is used as given, with no PATH search. The
// argv pointers borrow from args, and the closing null ends the list. Death by a signal counts as
// failure, like a nonzero exit status.
bool run(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return false;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::optional<std::string> makeBundle(const std::string& rccPath, const std::string& workDir,
                                      const BundleFiles& files) {
    std::error_code ec;
    fs::create_directories(workDir, ec);
    const fs::path qrc = fs::path(workDir) / "movie.qrc";
    const fs::path out = fs::path(workDir) / "movie.rcc";
    {
        // This block's end closes the stream, so the description is flushed before rcc reads it.
        // Paths are made absolute because rcc resolves relative ones against the description's
        // folder.
        std::ofstream f(qrc, std::ios::binary | std::ios::trunc);
        f << "<!DOCTYPE RCC><RCC version=\"1.0\"><qresource prefix=\"/\">\n";
        for (const auto& [name, file] : files)
            f << "<file alias=\"" << tools::markupEscaped(name) << "\">"
              << tools::markupEscaped(fs::absolute(file).string()) << "</file>\n";
        f << "</qresource></RCC>\n";
        if (!f) {
            std::cerr << "cannot write " << qrc << "\n";
            return std::nullopt;
        }
    }
    // Format 1 stores no modification times; zlib keeps the output the same on every run.
    if (!run({rccPath, "--binary", "--format-version", "1", "--compress-algo", "zlib", "-o",
              out.string(), qrc.string()})) {
        std::cerr << "rcc failed for " << qrc << "\n";
        return std::nullopt;
    }
    std::ifstream in(out, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    if (!in)
        return std::nullopt;
    return bytes.str();
}

BundleFiles folderFiles(const std::string& folder) {
    BundleFiles files;
    std::error_code ec;
    // An error ends the walk and keeps what was found so far; a folder that cannot be opened gives
    // an empty list.
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file())
            continue;
        files.emplace_back(fs::relative(it->path(), folder).generic_string(), it->path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace miraty::movies
