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

#include "catalogue/catalogue.h"
#include "common/arguments.h"
#include "common/files.h"
#include "movie_plan.h"
#include "rcc_bundle.h"
#include "sounds.h"

namespace fs = std::filesystem;
using namespace miraty;

namespace {

// Builds the planned movies one after another and stops at the first failure with 1; movies
// finished by then stay in place.
int buildSamples(const std::string& rcc, const fs::path& templates, const fs::path& out,
                 const std::string& ext) {
    const catalogue::Catalogue cat(ext);
    const auto movies = movies::plannedMovies(cat);
    // The work folder lies beside the output, not in it: /a/movies gets /a/movies.work, so scratch
    // files do not mix with the movies.
    const fs::path work = out.parent_path() / (out.filename().string() + ".work");
    std::error_code ec;
    // The error is not examined here; a folder that could not be made shows when the first sound
    // is written.
    fs::create_directories(work / "sounds", ec);
    // Written once up front, as the bundles below refer to these same files.
    for (const char* name : {"tune.wav", "right.wav", "wrong.wav", "cheer.wav"}) {
        if (!tools::writeIfChanged((work / "sounds" / name).string(), movies::sampleSound(name))) {
            std::cerr << "cannot write the sample sounds into " << work << "\n";
            return 1;
        }
    }
    int written = 0, done = 0;
    for (const movies::PlannedMovie& movie : movies) {
        const fs::path folder = templates / movies::templateFolder(movie.kind);
        // One path is reused and overwritten for each movie, so the loop cannot run in parallel
        // without separate work folders.
        const fs::path data = work / "data.js";
        {
            // The inner block closes the stream, which flushes the data to disk before
            // makeBundle() is handed the file.
            std::ofstream f(data, std::ios::binary | std::ios::trunc);
            f << movie.data;
        }
        // Pairs of the name inside the movie and the file on disk: templates share the name
        // main.qml inside, whichever folder it comes from.
        movies::BundleFiles files = {{"main.qml", (folder / "main.qml").string()},
                                     {"data.js", data.string()}};
        // Only the sounds this kind of template asks for are packed.
        for (const std::string& sound : movies::templateSounds(movie.kind))
            files.emplace_back(sound, (work / "sounds" / sound).string());
        const auto bytes = movies::makeBundle(rcc, work.string(), files);
        bool changed = false;
        if (!bytes || !tools::writeIfChanged((out / movie.path).string(), *bytes, &changed)) {
            std::cerr << "cannot make " << movie.path << "\n";
            return 1;
        }
        // A bool adds 0 or 1, so written counts the movies whose file really changed, while done
        // counts them all for the progress line.
        written += changed;
        if (++done % 100 == 0)
            std::cout << done << " / " << movies.size() << " movies\n";
    }
    std::cout << movies.size() << " movies (" << written << " written) in " << out.string() << "\n";
    return 0;
}

// Packs a producer's folder into one movie file. The test for main.qml comes first, so a wrong
// folder is refused before any work folder is named or output written.
int packFolder(const std::string& rcc, const fs::path& folder, const fs::path& outFile) {
    if (!fs::exists(folder / "main.qml")) {
        std::cerr << folder.string() << " has no main.qml\n";
        return 1;
    }
    const auto files = movies::folderFiles(folder.string());
    // The process id keeps two packs running at the same time out of each other's work folder.
    const fs::path work = fs::temp_directory_path() / ("miraty-pack-" + std::to_string(::getpid()));
    const auto bytes = movies::makeBundle(rcc, work.string(), files);
    std::error_code ec;
    // Removed before the result is tested, so a failed pack leaves no work folder behind either;
    // bytes already holds the bundle in memory. With ec a failed removal does not throw and is
    // ignored.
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
    std::string rcc, templates, pack, out, extension = ".mmv";
    using Need = tools::Arguments::Need;
    tools::Arguments args("miraty-movie-builder",
                          "with --templates: every sample movie of the catalogue into the folder"
                          " --out;\nwith --pack: one movie from a producer's folder into the file"
                          " --out");
    args.value("--rcc", "RCC", "Qt's resource compiler", rcc, Need::Required)
        .value("--templates", "DIR", "the movie templates", templates)
        .value("--pack", "FOLDER", "a producer's folder (main.qml at its top)", pack)
        .value("--out", "PATH", "the movies folder, or the movie file with --pack", out,
               Need::Required)
        .value("--movie-extension", "EXT", "extension of the sample movies (.mmv)", extension);
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    // Equal answers mean both options are missing or both are given, and either case ends with 2;
    // exactly one of them passes.
    if (templates.empty() == pack.empty()) {
        std::cerr << "miraty-movie-builder: give either --templates or --pack\n" << args.usage();
        return 2;
    }
    // The same --out is a file for packFolder() and a folder for buildSamples(), and the extension
    // matters to the latter alone.
    if (!pack.empty())
        return packFolder(rcc, pack, out);
    return buildSamples(rcc, templates, out, extension);
}
