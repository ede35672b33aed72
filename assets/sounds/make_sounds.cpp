// Writes the planet sounds vp1.wav .. vp8.wav into a folder: short, soft chirps whose pitch
// climbs with the planet number (a pentatonic scale), 16-bit mono PCM at 22050 Hz.
//   miraty-make-sounds <folder>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <numbers>
#include <string>
#include <vector>

#include "common/wav.h"

namespace {

constexpr int kRate = 22050;

bool writeWav(const std::filesystem::path& path, const std::vector<std::int16_t>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const std::string bytes = miraty::tools::wavBytes(samples, kRate);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

// A chirp that glides up a fifth from `base` Hz, with a soft attack and decay, followed by a
// short echo one octave higher.
std::vector<std::int16_t> chirp(double base, double seconds) {
    const int count = static_cast<int>(seconds * kRate);
    std::vector<std::int16_t> samples(count);
    double phase = 0, phase2 = 0;
    for (int i = 0; i < count; ++i) {
        const double t = static_cast<double>(i) / kRate;
        const double u = t / seconds;
        const double freq = base * (1.0 + 0.5 * std::min(1.0, u * 3));
        phase += 2 * std::numbers::pi * freq / kRate;
        phase2 += 2 * std::numbers::pi * freq * 2 / kRate;
        const double attack = std::min(1.0, t / 0.01);
        const double decay = std::exp(-5.0 * u);
        const double echo = u > 0.45 ? 0.35 * std::exp(-8.0 * (u - 0.45)) * std::sin(phase2) : 0;
        const double value =
            attack * (decay * (0.8 * std::sin(phase) + 0.2 * std::sin(2 * phase)) + echo);
        samples[i] = static_cast<std::int16_t>(std::clamp(value * 0.5, -1.0, 1.0) * 32767);
    }
    return samples;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: miraty-make-sounds <folder>\n";
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // C major pentatonic from C5: one note per planet
    constexpr std::array<double, 8> notes = {523.25, 587.33,  659.25,  783.99,
                                             880.00, 1046.50, 1174.66, 1318.51};
    bool ok = true;
    for (std::size_t i = 0; i < notes.size(); ++i) {
        const auto path = folder / ("vp" + std::to_string(i + 1) + ".wav");
        if (!writeWav(path, chirp(notes[i], 0.35))) {
            std::cerr << "miraty-make-sounds: cannot write " << path << "\n";
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
