#pragma once
// Movie files for tests: bundles made with Qt's resource compiler from texts the test gives,
// and the sample movies the build makes.
//
//   auto bytes = miraty::test::movieBundle({{"main.qml", "import MiratyMovie 1.0\nMovie {}"}});
//   auto exercise = miraty::test::sampleMovie("olum/f2/o_f2_i1.mmv");
#include <QColor>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "platform/files.h"

namespace miraty::test {

// A movie bundle of the given files (name in the bundle -> content).
platform::Bytes movieBundle(const std::map<std::string, std::string>& files);

// A Movie scene: `totalFrames` frames at `frameRate`, with `body` inside the root.
std::string movieQml(int totalFrames, double frameRate, const std::string& body = "",
                     const std::string& imports = "");

// A format-1 bundle laid out here, not by rcc, so that a test can make layouts rcc never makes:
// its root folder holds `count` files "f0", "f1", ... each of whose data is `stored`
// (zlib-flagged when `zlib`); with `shared`, every file points at one copy of it.
platform::Bytes craftedMany(std::size_t count, const std::string& stored, bool zlib, bool shared);
// Big-endian fields and Qt's hash of a resource name, for crafting bundles.
void put32(platform::Bytes& b, std::size_t at, std::uint32_t v);
void put16(platform::Bytes& b, std::size_t at, std::uint16_t v);
std::uint32_t nameHash(const std::string& name);

// A picture of one colour, as a PNG file's bytes.
std::string pngPicture(int width, int height, QColor colour);

// A sample movie by its path under the storage root (empty when the build made none).
platform::Bytes sampleMovie(const std::string& storagePath);

}  // namespace miraty::test
