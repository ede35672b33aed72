#pragma once
// Packs put in app storage by hand the way the extraction leaves them: the files, then their
// manifest (what the extraction writes from the digest-tested archive's bytes).
#include <string>

namespace miraty::test {

// Writes the manifest of a placed name (absolute): the placed file, or every file below the
// placed folder (manifests left out), each hashed from storage. A failure fails the test.
void writeManifestOfFiles(const std::string& placed, bool placedIsFolder);

}  // namespace miraty::test
