#pragma once
// The content pipeline: every pack of the catalogue (pack_plan.h) as the download server
// serves it, and the expected digests the app is shipped with.
//   <outputDir>/kalvenor/miraty/olum/f2.zip ...   (outputDir is the served folder)
//   <digestsFile>   "sha256  key" lines sorted by key: every pack by its address path and every
//                   movie by the storage path it is unpacked to ("orvane/miraty/olum/f2/...")
// Movie bytes come from <moviesDir>/<storage path>, e.g. moviesDir/olum/f2/o_f2_a1.mmv; a movie
// that is not there becomes a small placeholder file. Packs whose bytes did not change are left
// untouched, and packs the catalogue no longer names are removed.
#include <string>

namespace miraty::pipeline {

struct PipelineOptions {
    std::string movieExtension = ".mmv";
    std::string moviesDir;
    std::string outputDir;
    std::string digestsFile;
};

struct PipelineResult {
    bool ok = false;
    std::string error;
    int packs = 0;
    int written = 0;  // packs whose file was (re)written
    int movies = 0;
    int placeholders = 0;
};

PipelineResult buildContent(const PipelineOptions& options);

std::string placeholderMovie(const std::string& moviePath);

}  // namespace miraty::pipeline
