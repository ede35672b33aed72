#pragma once
// The storage the storage-safety benchmarks start the app on: a score database of the shipped
// schema and both sample shared packs in place, each with the manifest its extraction writes.
#include <string>

namespace miraty::bench {

// Writes a database of the shipped schema with rows score rows at path (made anew).
void makeScores(const std::string& path, int rows);

// Extracts both sample shared packs into storage's root as the app installs them; false when an
// extraction fails.
bool placeSharedPacks(const std::string& storage);

// Grows the shared pack tashvigh placed in storage by a file of megabytes of random bytes, with
// its line in the pack's manifest, as a pack of that size would have brought it.
bool growSharedPack(const std::string& storage, int megabytes);

}  // namespace miraty::bench
