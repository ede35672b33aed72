#pragma once
// Reading ZIP archives (libzip): entries in archive order, inflated one at a time, in pieces or
// whole. An entry's content is read up to its recorded size and no further.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"

struct zip;  // libzip's archive handle

namespace miraty::platform {

struct ZipEntry {
    std::string name;
    bool isDirectory = false;
    bool isSymlink = false;
    std::uint64_t size = 0;  // uncompressed
    std::uint64_t compressedSize = 0;
    bool encrypted = false;
    bool methodSupported = true;  // a compression method this reader can inflate
    // Compression rate in percent: how much smaller the stored entry is than its content.
    int compressionRate() const;
};

class ZipReader {
  public:
    ~ZipReader();
    ZipReader(const ZipReader&) = delete;
    ZipReader& operator=(const ZipReader&) = delete;

    // nullptr when the file is not a readable archive; error receives why.
    static std::unique_ptr<ZipReader> open(const std::string& path, std::string* error = nullptr);

    const std::vector<ZipEntry>& entries() const { return entries_; }
    // Why the entries' stored data are not laid out one after another (two entries sharing or
    // overlapping bytes, a record that points at no local header), or the empty text.
    const std::string& layoutProblem() const { return layoutProblem_; }

    enum class InflateStatus {
        Done,
        BadContent,  // unreadable, CRC mismatch, longer or shorter than recorded
        SinkFailed,  // sink returned false
    };
    // Inflates entry i in pieces handed to sink in order.
    using Sink = std::function<bool(const std::uint8_t* data, std::size_t size)>;
    InflateStatus inflateTo(std::size_t index, const Sink& sink, std::string* error = nullptr);
    // The whole content of entry i, or nullopt when it cannot be inflated.
    std::optional<Bytes> inflate(std::size_t index, std::string* error = nullptr);
    void close();

  private:
    ZipReader() = default;
    ::zip* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
    std::string layoutProblem_;
};

}  // namespace miraty::platform
