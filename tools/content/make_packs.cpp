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
#include <vector>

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
    const std::vector<std::string> args(argv + 1, argv + argc);
    for (std::size_t i = 0; i + 1 < args.size(); i += 2) {
        const std::string& flag = args[i];
        const std::string& value = args[i + 1];
        if (flag == "--movies") {
            options.moviesDir = value;
        } else if (flag == "--out") {
            options.outputDir = value;
        } else if (flag == "--digests") {
            options.digestsFile = value;
        } else if (flag == "--movie-extension") {
            options.movieExtension = value;
        } else if (flag == "--stamp") {
            stamp = value;
        } else {
            std::cerr << "miraty-make-packs: unknown argument " << flag << "\n";
            return 2;
        }
    }
    if (args.size() % 2 != 0 || options.outputDir.empty() || options.digestsFile.empty()) {
        std::cerr << "usage: miraty-make-packs --movies DIR --out DIR --digests FILE"
                     " [--movie-extension .mmv] [--stamp FILE]\n";
        return 2;
    }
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
