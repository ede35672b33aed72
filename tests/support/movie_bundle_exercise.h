#pragma once
// One round of a fuzzer over movie bundles: the bundle check, and for a bundle that passes it,
// registration with Qt's resource loader and a read of every file in it (uncompressed), the way
// a movie's engine reads its bundle. Used by the libFuzzer target and the mutation test.
#include <cstddef>
#include <cstdint>

namespace miraty::test {

// Whether the bundle passed the check (and was then registered and read whole).
bool exerciseMovieBundle(const std::uint8_t* bytes, std::size_t size);

}  // namespace miraty::test
