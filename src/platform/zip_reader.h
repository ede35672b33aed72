#pragma once
// Reading ZIP archives (libzip): entries in archive order, inflated one at a time.
#include <cstdint>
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
    // The whole content of entry i, or nullopt when it cannot be inflated.
    std::optional<Bytes> inflate(std::size_t index, std::string* error = nullptr);
    void close();

  private:
    ZipReader() = default;
    ::zip* archive_ = nullptr;
    std::vector<ZipEntry> entries_;
};

}  // namespace miraty::platform
