// Makes movie files with Qt's resource compiler.
//   miraty-movie-builder --rcc RCC --templates DIR --out DIR [--movie-extension .mmv]
//       every sample movie of the catalogue (lesson items, single-movie lessons, tashvigh/t1..t19,
//       tizer/tizer1) as <out>/<path under the storage root>; unchanged movies are not rewritten.
//   miraty-movie-builder --rcc RCC --pack FOLDER --out FILE
//       one movie from a producer's folder (main.qml at its top, with its pictures and sounds).
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>

#include "catalogue/catalogue.h"
#include "common/files.h"
#include "movie_plan.h"
#include "rcc_bundle.h"
#include "sounds.h"

namespace fs = std::filesystem;
using namespace miraty;

namespace {

int buildSamples(const std::string& rcc, const fs::path& templates, const fs::path& out,
                 const std::string& ext) {
    const catalogue::Catalogue cat(ext);
    const auto movies = movies::plannedMovies(cat);
    const fs::path work = out.parent_path() / (out.filename().string() + ".work");
    std::error_code ec;
    fs::create_directories(work / "sounds", ec);
    for (const char* name : {"tune.wav", "right.wav", "wrong.wav", "cheer.wav"}) {
        if (!tools::writeIfChanged((work / "sounds" / name).string(), movies::sampleSound(name))) {
            std::cerr << "cannot write the sample sounds into " << work << "\n";
            return 1;
        }
    }
    int written = 0, done = 0;
    for (const movies::PlannedMovie& movie : movies) {
        const fs::path folder = templates / movies::templateFolder(movie.kind);
        const fs::path data = work / "data.js";
        {
            std::ofstream f(data, std::ios::binary | std::ios::trunc);
            f << movie.data;
        }
        movies::BundleFiles files = {{"main.qml", (folder / "main.qml").string()},
                                     {"data.js", data.string()}};
        for (const std::string& sound : movies::templateSounds(movie.kind))
            files.emplace_back(sound, (work / "sounds" / sound).string());
        const auto bytes = movies::makeBundle(rcc, work.string(), files);
        bool changed = false;
        if (!bytes || !tools::writeIfChanged((out / movie.path).string(), *bytes, &changed)) {
            std::cerr << "cannot make " << movie.path << "\n";
            return 1;
        }
        written += changed;
        if (++done % 100 == 0)
            std::cout << done << " / " << movies.size() << " movies\n";
    }
    std::cout << movies.size() << " movies (" << written << " written) in " << out.string() << "\n";
    return 0;
}

int packFolder(const std::string& rcc, const fs::path& folder, const fs::path& outFile) {
    if (!fs::exists(folder / "main.qml")) {
        std::cerr << folder.string() << " has no main.qml\n";
        return 1;
    }
    const auto files = movies::folderFiles(folder.string());
    const fs::path work = fs::temp_directory_path() / ("miraty-pack-" + std::to_string(::getpid()));
    const auto bytes = movies::makeBundle(rcc, work.string(), files);
    std::error_code ec;
    fs::remove_all(work, ec);
    if (!bytes || !tools::writeIfChanged(outFile.string(), *bytes)) {
        std::cerr << "cannot make " << outFile.string() << "\n";
        return 1;
    }
    std::cout << outFile.string() << ": " << files.size() << " files, " << bytes->size()
              << " bytes\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::map<std::string, std::string> options = {{"--movie-extension", ".mmv"}};
    for (int i = 1; i + 1 < argc; i += 2)
        options[argv[i]] = argv[i + 1];
    if ((argc - 1) % 2 != 0 || !options.count("--rcc") || !options.count("--out") ||
        (options.count("--templates") == options.count("--pack"))) {
        std::cerr << "usage: miraty-movie-builder --rcc RCC --templates DIR --out DIR"
                     " [--movie-extension .mmv]\n"
                     "       miraty-movie-builder --rcc RCC --pack FOLDER --out FILE\n";
        return 2;
    }
    if (options.count("--pack"))
        return packFolder(options["--rcc"], options["--pack"], options["--out"]);
    return buildSamples(options["--rcc"], options["--templates"], options["--out"],
                        options["--movie-extension"]);
}
