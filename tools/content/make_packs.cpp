// miraty-make-packs: builds the sample content the development server serves and the digests
// the app is shipped with.
//   miraty-make-packs --movies DIR --out DIR --digests FILE [--movie-extension .mmv]
//                     [--stamp FILE]
// With --stamp, a successful run touches FILE and writes FILE.d, a make-style list of every
// folder and movie file below the movies folder, so a build runs it again only when one of
// them changes (a movie copied in by hand included).
#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>

#include "common/arguments.h"
#include "pipeline.h"

namespace {

namespace fs = std::filesystem;

// A path as a make rule writes it: blanks, '#' and '$' escaped.
std::string ruleWord(const std::string& path) {
    std::string out;
    for (char c : path) {
        if (c == ' ' || c == '#' || c == '\\')
            out += '\\';
        if (c == '$')
            out += '$';
        out += c;
    }
    return out;
}

bool writeStamp(const std::string& stamp, const std::string& moviesDir, const std::string& ext) {
    std::string rule = ruleWord(stamp) + ":";
    std::error_code ec;
    if (fs::is_directory(moviesDir, ec)) {
        rule += " \\\n  " + ruleWord(fs::absolute(moviesDir).string());
        for (fs::recursive_directory_iterator it(moviesDir, ec), end; !ec && it != end;
             it.increment(ec)) {
            const fs::path& path = it->path();
            if (it->is_directory() || (it->is_regular_file() && path.extension() == ext))
                rule += " \\\n  " + ruleWord(fs::absolute(path).string());
        }
    }
    std::ofstream(stamp + ".d", std::ios::binary | std::ios::trunc) << rule << "\n";
    std::ofstream touched(stamp, std::ios::binary | std::ios::trunc);
    return !ec && static_cast<bool>(touched);
}

}  // namespace

int main(int argc, char** argv) {
    miraty::pipeline::PipelineOptions options;
    std::string stamp;
    using Need = miraty::tools::Arguments::Need;
    miraty::tools::Arguments args("miraty-make-packs",
                                  "builds the sample content packs and their digests");
    args.value("--movies", "DIR", "the sample movies, by path under the storage root",
               options.moviesDir)
        .value("--out", "DIR", "the served folder the packs are written into", options.outputDir,
               Need::Required)
        .value("--digests", "FILE", "the digests file shipped with the app", options.digestsFile,
               Need::Required)
        .value("--movie-extension", "EXT", "extension of the movie files (.mmv)",
               options.movieExtension)
        .value("--stamp", "FILE", "touched on success, with FILE.d listing the inputs", stamp);
    if (auto status = args.parseOrExit(argc, argv))
        return *status;
    const auto result = miraty::pipeline::buildContent(options);
    if (!result.ok) {
        std::cerr << "miraty-make-packs: " << result.error << "\n";
        return 1;
    }
    std::cout << result.packs << " packs (" << result.written << " written), " << result.movies
              << " movies, " << result.placeholders << " placeholders\n";
    if (!stamp.empty() && !writeStamp(stamp, options.moviesDir, options.movieExtension)) {
        std::cerr << "miraty-make-packs: cannot write " << stamp << "\n";
        return 1;
    }
    return 0;
}
