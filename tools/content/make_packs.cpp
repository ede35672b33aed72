// miraty-make-packs: builds the sample content the development server serves and the digests
// the app is shipped with.
//   miraty-make-packs --movies DIR --out DIR --digests FILE [--movie-extension .mmv]
#include <iostream>
#include <string>
#include <vector>

#include "pipeline.h"

int main(int argc, char** argv) {
    miraty::pipeline::PipelineOptions options;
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
        } else {
            std::cerr << "miraty-make-packs: unknown argument " << flag << "\n";
            return 2;
        }
    }
    if (args.size() % 2 != 0 || options.outputDir.empty() || options.digestsFile.empty()) {
        std::cerr << "usage: miraty-make-packs --movies DIR --out DIR --digests FILE"
                     " [--movie-extension .mmv]\n";
        return 2;
    }
    const auto result = miraty::pipeline::buildContent(options);
    if (!result.ok) {
        std::cerr << "miraty-make-packs: " << result.error << "\n";
        return 1;
    }
    std::cout << result.packs << " packs (" << result.written << " written), " << result.movies
              << " movies, " << result.placeholders << " placeholders\n";
    return 0;
}
