#include "content/pack_install.h"

#include "platform/files.h"
#include "platform/network.h"
#include "platform/trace.h"

namespace miraty::content {

using platform::Files;

std::string installArrivedPack(const catalogue::Deployment& deployment, const ArrivedPack& pack,
                               bool* refused) {
    if (std::string mismatch = verifyTakenDigest(deployment, pack.digestKey, pack.sha256Hex);
        !mismatch.empty()) {
        platform::removeDownload(pack.downloaded);  // not the pack: it is not continued either
        return mismatch;
    }
    // Not flushed: a leftover archive is tested against its digest before it is used again.
    if (!Files::rename(pack.downloaded, pack.archive)) {
        platform::removeDownload(pack.downloaded);
        return "cannot write " + pack.archive;
    }
    trace("content", "The file is written.");
    const ExtractionResult result = extractArchive(pack.archive, pack.targetFolder, pack.options);
    if (refused)
        *refused = result.outcome == ExtractionOutcome::Refused;
    return result.ok ? std::string() : result.error;
}

}  // namespace miraty::content
