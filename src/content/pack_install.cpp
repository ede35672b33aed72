#include "content/pack_install.h"

#include "platform/trace.h"

namespace miraty::content {

std::string installArrivedPack(const catalogue::Deployment& deployment, const ArrivedPack& pack,
                               platform::Bytes bytes, bool* refused) {
    if (std::string mismatch = verifyTakenDigest(deployment, pack.digestKey, pack.sha256Hex);
        !mismatch.empty()) {
        return mismatch;
    }
    // Not flushed: a leftover archive is tested against its digest before it is used again.
    const bool written = platform::Files::writeUnflushed(pack.archive, bytes);
    // Entries are inflated one at a time from the archive file; the download is no longer needed.
    platform::Bytes().swap(bytes);
    if (!written)
        return "cannot write " + pack.archive;
    trace("content", "The file is written.");
    const ExtractionResult result = extractArchive(pack.archive, pack.targetFolder, pack.options);
    if (refused)
        *refused = result.outcome == ExtractionOutcome::Refused;
    return result.ok ? std::string() : result.error;
}

}  // namespace miraty::content
