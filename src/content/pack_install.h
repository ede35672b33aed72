#pragma once
// The installation of a pack that has arrived whole, the same for the shared packs and the
// lesson packs: its digest, taken while the bytes arrived, is tested against the deployment's
// (nothing reaches storage unless it is the expected one); the archive is written under a
// temporary name and renamed into place, without waiting for storage to take it (an archive
// found again is tested against its digest before it is used); the downloaded bytes are freed;
// then the archive is unpacked from storage (extraction.h). Writes "The file is written." once
// the archive is on storage.
#include <string>

#include "catalogue/deployment.h"
#include "content/extraction.h"
#include "platform/files.h"

namespace miraty::content {

struct ArrivedPack {
    std::string digestKey;  // the pack's address path, whose expected digest the deployment holds
    std::string sha256Hex;  // the digest the download took as the bytes arrived
    std::string archive;    // absolute path of the archive file
    std::string targetFolder;  // absolute path it is unpacked into
    ExtractionOptions options;
};

// Returns the empty text when the pack is in place, otherwise why not; *refused (when given)
// tells whether the extraction refused the archive's content. Never throws.
std::string installArrivedPack(const catalogue::Deployment& deployment, const ArrivedPack& pack,
                               platform::Bytes bytes, bool* refused = nullptr);

}  // namespace miraty::content
