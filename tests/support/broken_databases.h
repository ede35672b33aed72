#pragma once
// Working copies of the progress database broken the ways a device breaks them: storage that
// loses or scribbles over a file, a cleaner app, another app's file, a newer release's copy.
#include <string>
#include <vector>

namespace miraty::test {

// The kinds putBrokenDatabase makes, by name.
const std::vector<std::string>& brokenDatabaseKinds();

// Puts a working copy of that kind at path (its folder made as needed).
void putBrokenDatabase(const std::string& kind, const std::string& path);

}  // namespace miraty::test
