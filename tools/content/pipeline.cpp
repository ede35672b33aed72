#include "pipeline.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "catalogue/catalogue.h"
#include "common/digest_lines.h"
#include "common/files.h"
#include "common/zip_writer.h"
#include "pack_plan.h"
#include "platform/digest.h"

namespace miraty::pipeline {
namespace fs = std::filesystem;

namespace {

std::string hex(const std::string& bytes) {
    return platform::sha256Hex(bytes.data(), bytes.size());
}

std::vector<std::string> teaserMovies(const fs::path& moviesDir, const std::string& ext) {
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(moviesDir / "tizer", ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string file = it->path().filename().string();
        if (it->is_regular_file() && file.size() > ext.size() &&
            file.compare(file.size() - ext.size(), ext.size(), ext) == 0)
            names.push_back(file.substr(0, file.size() - ext.size()));
    }
    std::sort(names.begin(), names.end());
    return names;
}

void removeStalePacks(const fs::path& packRoot, const std::set<fs::path>& keep) {
    std::error_code ec;
    std::vector<fs::path> stale;
    for (fs::recursive_directory_iterator it(packRoot, ec), end; !ec && it != end;
         it.increment(ec)) {
        if (it->is_regular_file() && !keep.count(it->path()))
            stale.push_back(it->path());
    }
    for (const fs::path& file : stale)
        fs::remove(file, ec);
}

struct Builder {
    const PipelineOptions& options;
    PipelineResult result;
    std::map<std::string, std::string> digests;

    std::string movieBytes(const std::string& moviePath) {
        ++result.movies;
        if (auto bytes = tools::readWholeFile((fs::path(options.moviesDir) / moviePath).string()))
            return *bytes;
        ++result.placeholders;
        return placeholderMovie(moviePath);
    }

    bool build(const PackPlan& plan, const fs::path& target) {
        std::vector<tools::ZipInput> inputs;
        for (const PackEntry& entry : plan.entries) {
            tools::ZipInput input{entry.name, ""};
            if (!entry.moviePath.empty()) {
                input.bytes = movieBytes(entry.moviePath);
                digests[std::string(catalogue::kStorageRoot) + entry.moviePath] = hex(input.bytes);
            }
            inputs.push_back(std::move(input));
        }
        auto bytes = tools::zipBytes(inputs, &result.error);
        if (!bytes)
            return false;
        digests[plan.address] = hex(*bytes);
        ++result.packs;
        bool changed = false;
        if (!tools::writeIfChanged(target.string(), *bytes, &changed)) {
            result.error = "cannot write " + target.string();
            return false;
        }
        result.written += changed;
        return true;
    }
};

}  // namespace

std::string placeholderMovie(const std::string& moviePath) {
    return "miraty placeholder movie: " + moviePath + "\n";
}

PipelineResult buildContent(const PipelineOptions& options) {
    const catalogue::Catalogue catalogue(options.movieExtension);
    const auto plans =
        packPlans(catalogue, teaserMovies(options.moviesDir, options.movieExtension));
    const fs::path out(options.outputDir);
    std::error_code ec;
    fs::create_directories(out, ec);

    Builder builder{options, {}, {}};
    std::set<fs::path> keep;
    for (const PackPlan& plan : plans) {
        // The address starts with "/": the served file lies at the same path below out.
        const fs::path target = out / plan.address.substr(1);
        keep.insert(target);
        if (!builder.build(plan, target))
            return builder.result;
    }
    removeStalePacks(out / "kalvenor" / "miraty", keep);
    if (!tools::writeIfChanged(options.digestsFile, tools::digestsText(builder.digests))) {
        builder.result.error = "cannot write " + options.digestsFile;
        return builder.result;
    }
    builder.result.ok = true;
    return builder.result;
}

}  // namespace miraty::pipeline
