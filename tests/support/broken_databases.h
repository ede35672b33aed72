#pragma once
// Working copies of the progress database broken the ways a device breaks them: storage that
// loses or scribbles over a file, a cleaner app, another app's file, a newer release's copy.
#include <string>
#include <vector>

namespace miraty::test {

// The kinds putBrokenDatabase makes, by name.
const std::vector<std::string>& brokenDatabaseKinds();

// Puts a working copy of that kind at path (its folder made as needed). Returns how many of its
// score rows a page scan can still find (rows on table leaf pages left whole, as SQLite's dbstat
// table of the intact copy placed them); 0 for the kinds that hold none.
std::size_t putBrokenDatabase(const std::string& kind, const std::string& path);

// A working copy of the shipped schema holding rows score rows ("t<n mod 40>_i1", learner "7",
// score 1 to 4, a date text), in that order.
void putScoreDatabase(const std::string& path, int rows);

// The score rows a page scan of path can find once its bytes from cut on are lost and the pages
// listed in scribbled are overwritten: the TESTS rows on leaf pages that lie whole before cut
// and are not scribbled, as SQLite's dbstat table of the intact file at path places them.
std::size_t rowsOnWholeLeafPages(const std::string& path, std::size_t cut,
                                 const std::vector<std::size_t>& scribbled = {});

// Cuts the file at path to its first bytes bytes.
void cutFile(const std::string& path, std::size_t bytes);
// Overwrites page number page (from 1) of the file at path with 0xA5 bytes.
void scribblePage(const std::string& path, std::size_t page, std::size_t pageSize = 4096);

}  // namespace miraty::test
