/*
 * Lists a ZIP archive through libzip and inflates its entries. open() fills entries_ from libzip's
 * index, then checkLayout() reads the central directory again from the raw file; what it finds
 * wrong is kept in layoutProblem_ and the reader is still returned, so the caller has to ask.
 * inflateTo() does the reading and inflate() wraps it with a sink that collects in memory. After
 * close() the entry list stays, but inflating reports "no such entry".
 */
#include "platform/zip_reader.h"

#include <sys/stat.h>
#include <zip.h>

#include <algorithm>
#include <fstream>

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
    // The mode sits in the upper 16 bits: attributes 0xA1FF0000 give 0xA1FF, whose type bits
    // 0xA000 are S_IFLNK. For other systems these bits are no Unix mode, hence the first test.
    return system == ZIP_OPSYS_UNIX && ((attributes >> 16) & S_IFMT) == S_IFLNK;
}

// --- where each entry's bytes lie: read from the central directory (libzip keeps it private) ---

std::uint64_t little(const unsigned char* p, int bytes) {
    std::uint64_t v = 0;
    // Starts at the highest byte, so the bytes 50 4b 05 06 give 0x06054b50. At most 8 bytes fit
    // the result.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | p[i];
    return v;
}

bool readAt(std::ifstream& in, std::uint64_t offset, unsigned char* out, std::size_t size) {
    // An earlier short read leaves the stream in a failed state, in which the seek and the read
    // would do nothing.
    in.clear();
    in.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(
        in.read(reinterpret_cast<char*>(out), static_cast<std::streamsize>(size)));
}

struct Span {
    std::uint64_t begin = 0, end = 0;  // local header to the end of the stored data
};

// The end-of-central-directory values: where the directory starts and how many records.
bool findDirectory(std::ifstream& in, std::uint64_t fileSize, std::uint64_t& offset,
                   std::uint64_t& count) {
    // The end record has 22 fixed bytes and a comment of up to 65535, so it must start within this
    // tail. For a file of 100000 bytes, the last 65557 are read.
    const std::uint64_t tail = std::min<std::uint64_t>(fileSize, 22 + 65535);
    std::vector<unsigned char> buf(tail);
    if (tail < 22 || !readAt(in, fileSize - tail, buf.data(), tail))
        return false;
    // Searches backwards from the last place where 22 bytes still fit. The test comes before the
    // decrement, so index 0 is tried too and the unsigned counter stops there.
    for (std::uint64_t i = tail - 22 + 1; i-- > 0;) {
        const unsigned char* e = buf.data() + i;
        if (little(e, 4) != 0x06054b50)
            continue;
        count = little(e + 10, 2);
        offset = little(e + 16, 4);
        // A field filled with ones means that the real value did not fit and stands in the Zip64
        // record.
        if (count != 0xffff && offset != 0xffffffff)
            return true;
        // Zip64: the locator sits right before this record.
        const std::uint64_t at = fileSize - tail + i;
        unsigned char loc[20], rec[56];
        if (at < 20 || !readAt(in, at - 20, loc, 20) || little(loc, 4) != 0x07064b50)
            return false;
        if (!readAt(in, little(loc + 8, 8), rec, 56) || little(rec, 4) != 0x06064b50)
            return false;
        count = little(rec + 32, 8);
        offset = little(rec + 48, 8);
        return true;
    }
    return false;
}

// Why the stored data of the entries overlap or cannot be located, or the empty text.
std::string checkLayout(const std::string& path, std::size_t entries) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        return "archive cannot be read";
    const std::uint64_t fileSize = static_cast<std::uint64_t>(in.tellg());
    std::uint64_t at = 0, count = 0;
    // The count must equal the number of entries libzip listed, or the spans below would describe
    // something else.
    if (!findDirectory(in, fileSize, at, count) || count != entries)
        return "central directory cannot be read";
    const std::uint64_t directory = at;
    std::vector<Span> spans;
    for (std::uint64_t i = 0; i < count; ++i) {
        unsigned char rec[46];
        if (!readAt(in, at, rec, 46) || little(rec, 4) != 0x02014b50)
            return "central directory record cannot be read";
        std::uint64_t compressed = little(rec + 20, 4);
        std::uint64_t uncompressed = little(rec + 24, 4);
        std::uint64_t local = little(rec + 42, 4);
        const std::uint64_t nameLength = little(rec + 28, 2);
        const std::uint64_t extraLength = little(rec + 30, 2);
        const std::uint64_t commentLength = little(rec + 32, 2);
        std::vector<unsigned char> extra(extraLength);
        if (extraLength > 0 && !readAt(in, at + 46 + nameLength, extra.data(), extraLength))
            return "central directory record cannot be read";
        // Each extra field is a 2-byte id, a 2-byte size and its data. The step is at least 4, so
        // a field of size 0 cannot stall the loop.
        for (std::size_t p = 0; p + 4 <= extra.size();) {
            const std::uint64_t id = little(&extra[p], 2), size = little(&extra[p + 2], 2);
            std::size_t f = p + 4;
            if (id == 0x0001) {  // zip64 sizes and offset, each present only when needed
                // The order of this list matters: values follow each other without labels. If only
                // the compressed size is 0xffffffff, the first 8 bytes belong to it. Both bounds
                // keep the read inside this field and the buffer.
                for (std::uint64_t* field : {&uncompressed, &compressed, &local}) {
                    if (*field == 0xffffffff && f + 8 <= p + 4 + size && f + 8 <= extra.size()) {
                        *field = little(&extra[f], 8);
                        f += 8;
                    }
                }
            }
            p += 4 + size;
        }
        unsigned char header[30];
        if (!readAt(in, local, header, 30) || little(header, 4) != 0x04034b50)
            return "entry " + std::to_string(i) + " has no local header";
        // The name and extra lengths come from the local header, as they may differ from the
        // directory's. A header at 1000 with name 8 and extra 4 puts the data at 1042; 500 stored
        // bytes end the span at 1542.
        const std::uint64_t dataStart =
            local + 30 + little(header + 26, 2) + little(header + 28, 2);
        spans.push_back({local, dataStart + compressed});
        at += 46 + nameLength + extraLength + commentLength;
    }
    std::sort(spans.begin(), spans.end(),
              [](const Span& a, const Span& b) { return a.begin < b.begin; });
    // Once sorted by start, comparing neighbours is enough, and the last span is held against the
    // directory. Spans 0-100 and 100-250 pass, since an end may equal the next start; 0-101 before
    // 100 fails. Gaps are accepted.
    for (std::size_t i = 0; i < spans.size(); ++i) {
        const std::uint64_t next = i + 1 < spans.size() ? spans[i + 1].begin : directory;
        if (spans[i].end > next)
            return "entries share or overlap their stored data";
    }
    return {};
}

}  // namespace

int ZipEntry::compressionRate() const {
    if (size == 0)
        return 0;
    // Subtracted as doubles because the stored form can be larger, which would wrap in unsigned
    // numbers: 1000 bytes stored as 250 give 75, 100 stored as 120 give -20.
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
    // From here the reader owns the handle, so the early return below closes it through the
    // destructor. The error text is copied before that happens.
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
        // An unknown size counts as 0, so inflateTo() then rejects the entry at its first byte of
        // content.
        entry.size = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
        entry.compressedSize = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
        entry.encrypted =
            (st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE;
        entry.methodSupported = (st.valid & ZIP_STAT_COMP_METHOD) &&
                                zip_compression_method_supported(st.comp_method, 0) != 0;
        reader->entries_.push_back(std::move(entry));
    }
    reader->layoutProblem_ = checkLayout(path, reader->entries_.size());
    return reader;
}

ZipReader::InflateStatus ZipReader::inflateTo(std::size_t index, const Sink& sink,
                                              std::string* error) {
    if (archive_ == nullptr || index >= entries_.size()) {
        setError(error, "no such entry");
        return InflateStatus::BadContent;
    }
    const std::uint64_t expected = entries_[index].size;
    zip_file_t* file = zip_fopen_index(archive_, index, 0);
    if (file == nullptr) {
        setError(error, zip_strerror(archive_));
        return InflateStatus::BadContent;
    }
    // Reading on to the end lets libzip test the CRC; content past the recorded size stops it.
    std::uint64_t done = 0;
    InflateStatus status = InflateStatus::Done;
    unsigned char buffer[64 * 1024];
    while (true) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            setError(error, zip_file_strerror(file));
            status = InflateStatus::BadContent;
            break;
        }
        if (n == 0)
            break;
        // Tested before the sink is called, so the sink gets no byte beyond the recorded size.
        // Pieces passed on earlier are not taken back: on BadContent the caller must discard them.
        if (done + static_cast<std::uint64_t>(n) > expected) {
            setError(error, "entry is longer than recorded");
            status = InflateStatus::BadContent;
            break;
        }
        done += static_cast<std::uint64_t>(n);
        if (!sink(buffer, static_cast<std::size_t>(n))) {
            setError(error, "the content could not be stored");
            status = InflateStatus::SinkFailed;
            break;
        }
    }
    zip_fclose(file);
    // Only a read that reached the end is tested for missing bytes; an earlier failure keeps its
    // own status and text.
    if (status == InflateStatus::Done && done != expected) {
        setError(error, "entry is shorter than recorded");
        status = InflateStatus::BadContent;
    }
    return status;
}

std::optional<Bytes> ZipReader::inflate(std::size_t index, std::string* error) {
    Bytes bytes;
    if (index < entries_.size())
        bytes.reserve(static_cast<std::size_t>(entries_[index].size));
    const InflateStatus status = inflateTo(
        index,
        [&bytes](const std::uint8_t* data, std::size_t size) {
            bytes.insert(bytes.end(), data, data + size);
            return true;
        },
        error);
    if (status != InflateStatus::Done)
        return std::nullopt;
    return bytes;
}

void ZipReader::close() {
    if (archive_ != nullptr) {
        // Discarding writes nothing back to the archive. The null pointer afterwards lets the
        // destructor call close() again without freeing the handle twice.
        zip_discard(archive_);
        archive_ = nullptr;
    }
}

}  // namespace miraty::platform
