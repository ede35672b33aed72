#include "reproducible_zip.h"

#include <zip.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace miraty::pipeline {
namespace {

// 2024-01-01 12:00 in the DOS time fields libzip writes; the time zone is pinned to UTC by the
// pipeline, so the stored fields are the same on every machine.
constexpr time_t kEntryTime = 1704110400;
constexpr zip_uint32_t kFileMode = 0100644u << 16;
constexpr zip_uint32_t kFolderMode = 040755u << 16;

bool addEntry(zip_t* archive, const ZipInput& entry) {
    const bool folder = !entry.name.empty() && entry.name.back() == '/';
    zip_int64_t index = -1;
    if (folder) {
        index = zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
    } else {
        zip_source_t* source =
            zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        if (!source)
            return false;
        index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            return false;
        }
        if (zip_set_file_compression(archive, index, ZIP_CM_DEFLATE, 0) != 0)
            return false;
    }
    if (index < 0)
        return false;
    const auto i = static_cast<zip_uint64_t>(index);
    return zip_file_set_mtime(archive, i, kEntryTime, 0) == 0 &&
           zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX,
                                            folder ? kFolderMode : kFileMode) == 0;
}

}  // namespace

std::optional<std::string> makeZip(const std::vector<ZipInput>& entries,
                                   const std::string& scratchFile, std::string* error) {
    int err = 0;
    zip_t* archive = zip_open(scratchFile.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
    if (!archive) {
        if (error)
            *error = "cannot create " + scratchFile;
        return std::nullopt;
    }
    for (const ZipInput& entry : entries) {
        if (!addEntry(archive, entry)) {
            if (error)
                *error = "cannot add " + entry.name + ": " + zip_strerror(archive);
            zip_discard(archive);
            return std::nullopt;
        }
    }
    if (zip_close(archive) != 0) {
        if (error)
            *error = "cannot write " + scratchFile + ": " + zip_strerror(archive);
        zip_discard(archive);
        return std::nullopt;
    }
    std::ifstream in(scratchFile, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    in.close();
    std::remove(scratchFile.c_str());
    return bytes.str();
}

}  // namespace miraty::pipeline
