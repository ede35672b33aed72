#pragma once
// ZIP archives written byte by byte, for archives no ZIP library would make: wrong CRCs, the
// encryption flag, unknown compression methods, sizes that lie, entries sharing stored data,
// duplicate names. Every entry is stored (method 0) unless told otherwise.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace miraty::test {

struct RawEntry {
    std::string name;  // ending in "/" makes a folder entry
    std::string data;
    std::uint16_t method = 0;
    std::uint16_t flags = 0;                    // bit 0: encrypted
    std::optional<std::uint32_t> crc;           // default: the data's CRC-32
    std::optional<std::uint32_t> recordedSize;  // default: the data's length
    int sharesDataOf = -1;  // index of an earlier entry whose local header this one points at
};

std::string rawZip(const std::vector<RawEntry>& entries);

std::uint32_t crc32Of(const std::string& data);

}  // namespace miraty::test
