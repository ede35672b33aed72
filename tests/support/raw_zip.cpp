#include "raw_zip.h"

namespace miraty::test {
namespace {

void put16(std::string& out, std::uint32_t v) {
    out.push_back(static_cast<char>(v & 0xff));
    out.push_back(static_cast<char>((v >> 8) & 0xff));
}

void put32(std::string& out, std::uint32_t v) {
    put16(out, v & 0xffff);
    put16(out, v >> 16);
}

}  // namespace

std::uint32_t crc32Of(const std::string& data) {
    std::uint32_t crc = 0xffffffffu;
    for (const char c : data) {
        crc ^= static_cast<unsigned char>(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

std::string rawZip(const std::vector<RawEntry>& entries) {
    std::string out, directory;
    std::vector<std::uint32_t> offsets;
    for (const RawEntry& e : entries) {
        const std::uint32_t crc = e.crc.value_or(crc32Of(e.data));
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const std::uint32_t recorded = e.recordedSize.value_or(size);
        std::uint32_t offset = static_cast<std::uint32_t>(out.size());
        if (e.sharesDataOf >= 0) {
            offset = offsets[static_cast<std::size_t>(e.sharesDataOf)];
        } else {
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, e.flags);
            put16(out, e.method);
            put16(out, 0);       // time
            put16(out, 0x5821);  // 2024-01-01
            put32(out, crc);
            put32(out, size);
            put32(out, recorded);
            put16(out, static_cast<std::uint32_t>(e.name.size()));
            put16(out, 0);
            out += e.name;
            out += e.data;
        }
        offsets.push_back(offset);
        const bool folder = !e.name.empty() && e.name.back() == '/';
        put32(directory, 0x02014b50);
        put16(directory, 0x031e);  // made on Unix
        put16(directory, 20);
        put16(directory, e.flags);
        put16(directory, e.method);
        put16(directory, 0);
        put16(directory, 0x5821);
        put32(directory, crc);
        put32(directory, size);
        put32(directory, recorded);
        put16(directory, static_cast<std::uint32_t>(e.name.size()));
        put16(directory, 0);  // extra
        put16(directory, 0);  // comment
        put16(directory, 0);  // disk
        put16(directory, 0);  // internal attributes
        put32(directory, folder ? (0040755u << 16) | 0x10 : (0100644u << 16));
        put32(directory, offset);
        directory += e.name;
    }
    const auto at = static_cast<std::uint32_t>(out.size());
    out += directory;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put16(out, static_cast<std::uint32_t>(entries.size()));
    put32(out, static_cast<std::uint32_t>(directory.size()));
    put32(out, at);
    put16(out, 0);
    return out;
}

}  // namespace miraty::test
