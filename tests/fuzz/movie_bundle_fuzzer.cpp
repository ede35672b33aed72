// libFuzzer target: mutated movie bundles through the bundle check and Qt's resource loader.
//   movie_bundle_fuzzer -seed=1 -runs=N CORPUS_DIR
#include <cstddef>
#include <cstdint>

#include "support/movie_bundle_exercise.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    miraty::test::exerciseMovieBundle(data, size);
    return 0;
}
