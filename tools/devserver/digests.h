#pragma once
// Expected digests of served content, in the form of deploy/digests.txt: one
// "sha256-hex  key" line per file, sorted by key, as sha256sum writes them. Keys are pack
// address paths ("/kalvenor/miraty/olum/f2.zip") and the storage paths that the packs' file
// entries land on when the app unpacks them ("orvane/miraty/olum/f2/o_f2_a1.mmv").
#include <optional>
#include <string>

#include "catalogue/deployment.h"
#include "common/digest_lines.h"

namespace miraty::devserver {

using catalogue::Digests;

std::string sha256Hex(const std::string& bytes);

// Digests of every archive below <contentDir>/kalvenor/miraty and of its file entries. An
// archive that cannot be read gets its pack digest only; entry names the app's entry-name
// guard refuses get no key, the others the normalised name the app unpacks them to. nullopt
// with a reason when the folder cannot be listed.
std::optional<Digests> contentDigests(const std::string& contentDir, std::string* error);

// digestsText(digests): the text of a digests file; catalogue::parseDigests reads it back.
using tools::digestsText;

}  // namespace miraty::devserver
