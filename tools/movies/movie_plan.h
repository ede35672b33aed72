#pragma once
// The sample movies the builder makes: one per lesson item and single-movie lesson of the
// catalogue, the 19 encouragement movies and the teaser, each with the template it is made
// from and the small data file that makes it its own.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace miraty::movies {

enum class Template { Lesson, Exercise, Encouragement, Teaser };

struct PlannedMovie {
    std::string path;  // under the storage root, with the extension: "olum/f2/o_f2_i1.mmv"
    Template kind;
    std::string data;  // data.js of the movie
};

const char* templateFolder(Template kind);
// Sound files (in the builder's sound folder) a template's movies carry.
std::vector<std::string> templateSounds(Template kind);

// Every sample movie, sorted by path, each path once.
std::vector<PlannedMovie> plannedMovies(const catalogue::Catalogue& catalogue);

}  // namespace miraty::movies
