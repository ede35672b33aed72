#pragma once
// The installation of a pack that has arrived whole, the same for the shared packs and the
// lesson packs. The download wrote its bytes to the archive's temporary name as they arrived
// and took their digest as they passed; that digest is tested against the deployment's
// (nothing is unpacked, and the archive does not get its name, unless it is the expected
// one); the archive is renamed into place, without waiting for storage to take it (an archive
// found again is tested against its digest before it is used); then it is unpacked from
// storage (extraction.h). Writes "The file is written." once the archive has its name.
#include <string>

#include "catalogue/deployment.h"
#include "content/extraction.h"

namespace miraty::content {

struct ArrivedPack {
    std::string digestKey;   // the pack's address path, whose expected digest the deployment holds
    std::string sha256Hex;   // the digest the download took as the bytes arrived
    std::string downloaded;  // absolute path of the file the download wrote
    std::string archive;     // absolute path of the archive file
    std::string targetFolder;  // absolute path it is unpacked into
    ExtractionOptions options;
};

// Returns the empty text when the pack is in place, otherwise why not; a refused download is
// removed, and *refused (when given) tells whether the extraction refused the archive's content.
// Never throws.
std::string installArrivedPack(const catalogue::Deployment& deployment, const ArrivedPack& pack,
                               bool* refused = nullptr);

}  // namespace miraty::content
