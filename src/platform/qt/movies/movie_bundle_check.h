#pragma once
// Checks the bytes of a movie file (a Qt binary resource bundle) before they are handed to Qt's
// resource loader, which trusts every offset it reads. A bundle passes when its header, every
// node of its tree reachable from the root, every name and every file's data lie inside its
// byte length, no node is reached twice, no two files share bytes, every file unpacks to at most
// kMaxEntryBytes, the tree holds at most kMaxBundleEntries nodes and the files unpack to at most
// kMaxBundleBytes together, and the zlib files at most kMaxInflatedBytes (they are inflated here
// once, so a crafted stream cannot swell in the loader; that cap bounds the check's own time,
// up to about 10 ms per MiB for the slowest streams to inflate, literal after literal).
//
// Layout (all numbers big-endian):
//   header  "qres", version (1..3), tree offset, data offset, names offset, [v3: flags]
//   node    name offset (4), flags (2: 1 zlib, 2 directory, 4 zstd), then
//           directory: child count (4), first child index (4) / file: locale (4), data offset (4)
//           [v2, v3: modification time (8)]
//   name    length in UTF-16 units (2), hash (4), UTF-16 text
//   data    length (4), bytes (zlib: uncompressed length (4) then the stream)
#include <cstddef>
#include <cstdint>
#include <string>

namespace miraty::platform::qt {

inline constexpr std::size_t kMaxEntryBytes = 64u << 20;
inline constexpr std::size_t kMaxBundleBytes = 256u << 20;
inline constexpr std::size_t kMaxInflatedBytes = 16u << 20;
inline constexpr std::size_t kMaxBundleEntries = 4096;

// The largest movie file: its files' bytes together, and room for their names and tree.
inline constexpr std::size_t kMaxBundleFileBytes = kMaxBundleBytes + (8u << 20);

// The first problem found, or the empty text when the bundle may be registered.
std::string movieBundleProblem(const std::uint8_t* bytes, std::size_t size);

// What can be told of the movie file at path without reading it whole, from its size and (with
// layout) its header and its tree of entries (read alone: at most kMaxBundleEntries + 1 nodes):
// the first problem found, or the empty text when its bytes are worth reading and checking.
std::string movieFileLayoutProblem(const std::string& path, bool layout = true);

}  // namespace miraty::platform::qt
