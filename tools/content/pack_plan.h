#pragma once
// Which packs the download server offers and what each holds, formed from the catalogue:
// - a lesson-folder pack ("/kalvenor/miraty/olum/f2.zip") holds the folder "f2/" and the movie
//   of every item of the lesson's pages that lies in that folder;
// - a single-movie pack ("/kalvenor/miraty/sher/sh_f1_a1.mmv.zip") holds its one movie at the
//   top level;
// - the shared packs hold "tashvigh/" with "t1" .. "t19" and "tizer/" with the teaser movies.
// Entry names are relative to the folder the app unpacks the pack into (the subject folder,
// or the storage root for the shared packs).
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace miraty::pipeline {

inline constexpr int kEncouragementCount = 19;

struct PackEntry {
    std::string name;       // "f2/", "f2/o_f2_a1.mmv"
    std::string moviePath;  // under the storage root, with extension; empty for folders
};

struct PackPlan {
    std::string address;  // "/kalvenor/miraty/olum/f2.zip"
    std::string folder;   // where it unpacks, under the storage root: "olum", "" (shared)
    std::vector<PackEntry> entries;
};

// teaserMovies: names of the teaser movies without extension ("tizer1"); one when empty.
std::vector<PackPlan> packPlans(const catalogue::Catalogue& catalogue,
                                const std::vector<std::string>& teaserMovies);

}  // namespace miraty::pipeline
