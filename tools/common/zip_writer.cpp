/*
 * Builds a zip archive in memory with libzip and returns its bytes. Entries are added in the order
 * given, with a fixed time and fixed modes, so neither the clock nor file permissions affect the
 * result. libzip borrows the content of each entry and reads it when the archive is closed, so the
 * entries must stay alive and unchanged until then. After the close, the finished bytes are read
 * back from the same in-memory source.
 */
#include "common/zip_writer.h"

#include <zip.h>

#include <cstdio>
#include <memory>

namespace miraty::tools {
namespace {

// 2024-01-01 12:00:00 as the DOS time and date fields of every entry.
constexpr zip_uint16_t kDosTime = 12 << 11;
// Packed as years since 1980 from bit 9, month from bit 5 and day below: (44 << 9) | 32 | 1 =
// 22561.
constexpr zip_uint16_t kDosDate = ((2024 - 1980) << 9) | (1 << 5) | 1;
// The Unix mode belongs in the upper 16 bits of the external attributes, hence the shift.
constexpr zip_uint32_t kFileMode = 0100644u << 16;
constexpr zip_uint32_t kFolderMode = 040755u << 16;
constexpr zip_uint32_t kLinkMode = 0120777u << 16;

struct SourceFree {
    void operator()(zip_source_t* source) const { zip_source_free(source); }
};
using Source = std::unique_ptr<zip_source_t, SourceFree>;

zip_int64_t addFolder(zip_t* archive, const ZipInput& entry) {
    return zip_dir_add(archive, entry.name.c_str(), ZIP_FL_ENC_UTF_8);
}

zip_int64_t addFile(zip_t* archive, const ZipInput& entry) {
    // The last argument, 0, leaves ownership of the buffer with the entry.
    zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
    if (!source)
        return -1;
    const zip_int64_t index = zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8);
    // The archive takes over the source only when adding succeeds, so it is freed here on failure
    // but not after the compression call below.
    if (index < 0) {
        zip_source_free(source);
        return -1;
    }
    if (zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 0))
        return -1;
    return index;
}

bool addEntry(zip_t* archive, const ZipInput& entry) {
    // A name ending in "/" makes a folder whatever its kind says, and its bytes are then ignored.
    const bool folder =
        entry.kind == ZipInput::Kind::Folder || (!entry.name.empty() && entry.name.back() == '/');
    const zip_int64_t index = folder ? addFolder(archive, entry) : addFile(archive, entry);
    if (index < 0)
        return false;
    const auto i = static_cast<zip_uint64_t>(index);
    // A symbolic link is added like a file, its bytes being the link target; the mode is what sets
    // it apart.
    const zip_uint32_t mode = folder                                  ? kFolderMode
                              : entry.kind == ZipInput::Kind::Symlink ? kLinkMode
                                                                      : kFileMode;
    // ZIP_OPSYS_UNIX tells readers to take the upper attribute bits as a Unix mode.
    return zip_file_set_dostime(archive, i, kDosTime, kDosDate, 0) == 0 &&
           zip_file_set_external_attributes(archive, i, 0, ZIP_OPSYS_UNIX, mode) == 0;
}

// The bytes an in-memory source holds after its archive was closed.
std::optional<std::string> sourceBytes(zip_source_t* source) {
    if (zip_source_open(source) != 0)
        return std::nullopt;
    std::string bytes;
    char chunk[1 << 16];
    zip_int64_t got = 0;
    while ((got = zip_source_read(source, chunk, sizeof chunk)) > 0)
        bytes.append(chunk, static_cast<std::size_t>(got));
    zip_source_close(source);
    // Zero ends the loop normally and a negative count means a failed read, so partial bytes are
    // dropped.
    if (got < 0)
        return std::nullopt;
    return bytes;
}

std::optional<std::string> failed(std::string* error, const std::string& why) {
    if (error)
        *error = why;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> zipBytes(const std::vector<ZipInput>& entries, std::string* error) {
    if (entries.empty())  // libzip writes nothing for an empty archive: the bare end record
        return std::string("PK\x05\x06", 4) + std::string(18, '\0');
    zip_error_t problem;
    zip_error_init(&problem);
    Source source(zip_source_buffer_create(nullptr, 0, 0, &problem));
    zip_t* archive = source ? zip_open_from_source(source.get(), ZIP_TRUNCATE, &problem) : nullptr;
    if (!archive) {
        // The text is copied first, since zip_error_fini may free it.
        const std::string why = zip_error_strerror(&problem);
        zip_error_fini(&problem);
        return failed(error, "cannot start an archive: " + why);
    }
    zip_error_fini(&problem);
    // The opened archive has taken over the first reference; this second one is what the
    // unique_ptr releases at the end.
    zip_source_keep(source.get());  // the archive's close must leave the bytes to read back
    for (const ZipInput& entry : entries) {
        if (!addEntry(archive, entry)) {
            const std::string why = zip_strerror(archive);
            zip_discard(archive);
            return failed(error, "cannot add " + entry.name + ": " + why);
        }
    }
    // Compression and writing happen here. A failed close leaves the archive open, so it still has
    // to be discarded, after its message is copied.
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        return failed(error, "cannot write the archive: " + why);
    }
    auto bytes = sourceBytes(source.get());
    if (!bytes)
        return failed(error, "cannot read the archive back");
    return bytes;
}

}  // namespace miraty::tools
