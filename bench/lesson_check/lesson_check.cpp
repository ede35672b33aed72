// The installed-lesson checks against the plain way, on a science lesson folder of eight
// movies, one of them MOVIE megabytes:
//   player  opening the movie: the whole-file read the player does anyway, with the SHA-256 of
//           the bytes compared with the lesson's manifest (InstalledLessons::movieIntact),
//           against the read alone;
//   hub     the readiness of the lesson (manifest read, every file's size) against the bare
//           existence test of its folder.
// Each figure is the median (and maximum) of RUNS runs, with the file in the page cache as it
// is right after a download; the ratio is checked / plain.
//
//   bench_lesson_check [movie megabytes = 10] [runs = 21]
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "common/arguments.h"
#include "common/timing.h"
#include "content/installed_lessons.h"
#include "content/lesson_manifest.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "platform/trace.h"

namespace fs = std::filesystem;

namespace {

using miraty::bench::timeMs;
using miraty::bench::Timing;

void print(const char* what, const Timing& checked, const Timing& plain) {
    std::printf("%-7s %9.3f / %9.3f ms %9.3f / %9.3f ms %8.2fx  (+%.3f ms)\n", what, checked.median,
                checked.maximum, plain.median, plain.maximum, checked.median / plain.median,
                checked.median - plain.median);
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    int megabytes = 10, runs = 21;
    if (const auto exit =
            Arguments("bench_lesson_check", "What checking an installed lesson costs.")
                .positional("MOVIE", "megabytes of the movie (default 10)", megabytes, 1, 1024,
                            Arguments::Need::Optional)
                .positional("RUNS", "runs (default 21)", runs, 3, 1000, Arguments::Need::Optional)
                .parseOrExit(argc, argv)) {
        return *exit;
    }
    miraty::setTraceWriter([](std::string_view, std::string_view) {});
    const fs::path work =
        fs::temp_directory_path() / ("miraty-bench-lesson-" + std::to_string(::getpid()));
    const miraty::platform::Files files({"", work.string()});
    const miraty::catalogue::Catalogue catalogue(miraty::catalogue::kDefaultMovieExtension);
    const std::string ext = miraty::catalogue::kDefaultMovieExtension;
    const std::string folder =
        files.inStorage(std::string(miraty::catalogue::kStorageRoot) + "olum/f2");
    const std::string movie = folder + "/o_f2_i1" + ext;

    miraty::platform::Bytes bytes(static_cast<std::size_t>(megabytes) * 1024 * 1024);
    unsigned state = 1;
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
    miraty::platform::Files::write(movie, bytes);
    miraty::content::Manifest manifest = {
        {"o_f2_i1" + ext, bytes.size(), miraty::platform::sha256Hex(bytes)}};
    for (const char* name : {"o_f2_a1", "o_f2_i2", "o_f2_i3", "o_f2_az1", "o_f2_az2", "o_f2_az3"}) {
        const miraty::platform::Bytes small(30000, 7);
        miraty::platform::Files::write(folder + "/" + name + ext, small);
        manifest.push_back({name + ext, small.size(), miraty::platform::sha256Hex(small)});
    }
    // The manifest, as an extraction leaves it.
    miraty::content::writeManifest(folder + "/" + miraty::content::kManifestName, manifest);

    miraty::content::LessonLibrary library(files, catalogue);
    miraty::content::InstalledLessons lessons(files, catalogue, library);
    bool intact = true;
    const Timing checkedOpen = timeMs(runs, [&] {
        const auto read = miraty::platform::Files::read(movie);
        intact = intact && read && lessons.movieIntact(movie, *read);
    });
    const Timing plainOpen = timeMs(runs, [&] { (void)miraty::platform::Files::read(movie); });
    bool ready = true;
    const Timing checkedHub = timeMs(runs, [&] {
        ready = ready && miraty::content::checkInstalled(folder, true) ==
                             miraty::content::InstalledState::Intact;
    });
    const Timing plainHub = timeMs(runs, [&] { (void)miraty::platform::Files::exists(folder); });

    std::printf("a %d MB movie in a lesson of 7 files; median / maximum of %d runs\n", megabytes,
                runs);
    std::printf("%-7s %23s %23s %9s\n", "", "checked", "plain", "ratio");
    print("player", checkedOpen, plainOpen);
    print("hub", checkedHub, plainHub);
    std::printf("movie %s, lesson %s\n", intact ? "intact" : "NOT INTACT",
                ready ? "ready" : "NOT READY");
    fs::remove_all(work);
    return intact && ready ? 0 : 1;
}
