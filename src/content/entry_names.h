#pragma once
// The one guard on the names inside a pack. Every entry name is normalised here once, and the
// extraction writes, refuses and takes back only by the normalised name.
#include <optional>
#include <string>

namespace miraty::content {

// The entry name as a path below the target folder: "." steps and empty steps dropped, ".."
// steps resolved ("./f2/x/../a.mmv" gives "f2/a.mmv"). The empty text names the target folder
// itself ("./"). nullopt when the name could reach anything outside the folder or could meet a
// temporary name: an absolute name, a ".." that climbs out, a backslash, a drive letter or any
// ':' (the mark of temporary names, see platform::kTemporaryMark), a control character.
std::optional<std::string> normaliseEntryName(const std::string& name);

// The first step of a normalised name ("f2" of "f2/o_f2_a1.mmv").
std::string topOf(const std::string& normalised);

}  // namespace miraty::content
