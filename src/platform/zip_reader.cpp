#include "platform/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

namespace miraty::platform {
namespace {

std::string zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    std::string text = zip_error_strerror(&error);
    zip_error_fini(&error);
    return text;
}

void setError(std::string* error, const std::string& text) {
    if (error != nullptr)
        *error = text;
}

// A symbolic link is recorded only in the Unix mode bits of the external attributes.
bool isSymlinkEntry(zip_t* archive, zip_uint64_t index) {
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) {
        return false;
    }
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

}  // namespace

int ZipEntry::compressionRate() const {
    if (size == 0)
        return 0;
    const double saved = static_cast<double>(size) - static_cast<double>(compressedSize);
    return static_cast<int>(saved * 100.0 / static_cast<double>(size));
}

ZipReader::~ZipReader() {
    close();
}

std::unique_ptr<ZipReader> ZipReader::open(const std::string& path, std::string* error) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (archive == nullptr) {
        setError(error, zipErrorText(code));
        return nullptr;
    }
    std::unique_ptr<ZipReader> reader(new ZipReader());
    reader->archive_ = archive;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &st) != 0 ||
            (st.valid & ZIP_STAT_NAME) == 0) {
            setError(error, zip_strerror(archive));
            return nullptr;
        }
        ZipEntry entry;
        entry.name = st.name;
        entry.isDirectory = !entry.name.empty() && entry.name.back() == '/';
        entry.isSymlink = isSymlinkEntry(archive, static_cast<zip_uint64_t>(i));
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        reader->entries_.push_back(std::move(entry));
    }
    return reader;
}

std::optional<Bytes> ZipReader::inflate(std::size_t index, std::string* error) {
    if (archive_ == nullptr || index >= entries_.size()) {
        setError(error, "no such entry");
        return std::nullopt;
    }
    const std::uint64_t expected = entries_[index].size;
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) {
        setError(error, zip_strerror(archive_));
        return std::nullopt;
    }
    // The content is read up to its recorded size and no further, so an entry whose data is
    // longer than its directory record claims cannot grow the buffer beyond that size.
    Bytes bytes;
    bytes.reserve(static_cast<std::size_t>(expected));
    unsigned char buffer[64 * 1024];
    bool failed = false;
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            setError(error, zip_file_strerror(file));
            failed = true;
            break;
        }
        if (n == 0)
            break;
        if (bytes.size() + static_cast<std::uint64_t>(n) > expected) {
            setError(error, "entry is longer than recorded");
            failed = true;
            break;
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    zip_fclose(file);
    if (!failed && bytes.size() != expected) {
        setError(error, "entry is shorter than recorded");
        failed = true;
    }
    if (failed)
        return std::nullopt;
    return bytes;
}

void ZipReader::close() {
    if (archive_ != nullptr) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

}  // namespace miraty::platform
