#pragma once
// Movie files for tests: bundles made with Qt's resource compiler from texts the test gives,
// and the sample movies the build makes.
//
//   auto bytes = miraty::test::movieBundle({{"main.qml", "import MiratyMovie 1.0\nMovie {}"}});
//   auto exercise = miraty::test::sampleMovie("olum/f2/o_f2_i1.mmv");
#include <map>
#include <string>

#include "platform/files.h"

namespace miraty::test {

// A movie bundle of the given files (name in the bundle -> content).
platform::Bytes movieBundle(const std::map<std::string, std::string>& files);

// A Movie scene: `totalFrames` frames at `frameRate`, with `body` inside the root.
std::string movieQml(int totalFrames, double frameRate, const std::string& body = "",
                     const std::string& imports = "");

// A sample movie by its path under the storage root (empty when the build made none).
platform::Bytes sampleMovie(const std::string& storagePath);

}  // namespace miraty::test
