#pragma once
// The bytes of a WAV file holding 16-bit mono PCM samples, for the tools that make sounds.
#include <cstdint>
#include <string>
#include <vector>

namespace miraty::tools {

inline std::string wavBytes(const std::vector<std::int16_t>& samples, std::uint32_t rate) {
    std::string out;
    auto put16 = [&out](std::uint16_t v) {
        out += static_cast<char>(v & 0xff);
        out += static_cast<char>(v >> 8);
    };
    auto put32 = [&put16](std::uint32_t v) {
        put16(static_cast<std::uint16_t>(v & 0xffff));
        put16(static_cast<std::uint16_t>(v >> 16));
    };
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    out += "RIFF";
    put32(36 + dataBytes);
    out += "WAVEfmt ";
    put32(16);
    put16(1);  // PCM
    put16(1);  // mono
    put32(rate);
    put32(rate * 2);  // bytes per second
    put16(2);         // bytes per sample
    put16(16);        // bits per sample
    out += "data";
    put32(dataBytes);
    for (std::int16_t s : samples)
        put16(static_cast<std::uint16_t>(s));
    return out;
}

}  // namespace miraty::tools
