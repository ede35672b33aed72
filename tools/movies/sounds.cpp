/*
 * Synthesizes short sine-wave melodies: sampleSound looks a name up in a fixed table and tune
 * turns its notes into WAV bytes. An unknown name gives an empty string.
 */
#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <vector>

#include "common/wav.h"

namespace miraty::movies {

namespace {

constexpr int kRate = 11025;

// Notes as (frequency in Hz, length in ms), each faded in and out.
std::string tune(const std::vector<std::pair<double, int>>& notes) {
    std::vector<std::int16_t> samples;
    const double pi = std::acos(-1.0);
    for (const auto& [freq, ms] : notes) {
        const int n = kRate * ms / 1000;
        for (int i = 0; i < n; ++i) {
            // The fades last 200 samples in and 400 out, about 18 and 36 ms, and avoid clicks
            // between notes. A 150 ms note has 1653 samples: full level from 200 to 1253, peaking
            // near 11468 of 32767.
            const double env = std::min({1.0, i / 200.0, (n - i) / 400.0});
            const double v = std::sin(2 * pi * freq * i / kRate) * env * 0.35;
            samples.push_back(static_cast<std::int16_t>(std::lround(v * 32767)));
        }
    }
    return tools::wavBytes(samples, kRate);
}

}  // namespace

std::string sampleSound(const std::string& name) {
    static const std::map<std::string, std::vector<std::pair<double, int>>> notes = {
        {"tune.wav", {{523.25, 150}, {659.25, 150}, {783.99, 250}}},
        {"right.wav", {{783.99, 120}, {1046.5, 220}}},
        {"wrong.wav", {{311.13, 180}, {261.63, 220}}},
        {"cheer.wav", {{523.25, 100}, {659.25, 100}, {783.99, 100}, {1046.5, 300}}},
    };
    const auto it = notes.find(name);
    return it == notes.end() ? std::string() : tune(it->second);
}

}  // namespace miraty::movies
