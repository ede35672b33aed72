#pragma once
// The learner record of the app's database (USERS: id and banner), written for a school: into
// an install tree's template "db/brimo.idf" before the image is made, or into a device's
// working copy while the app is closed.
//
//   if (auto error = miraty::provision::writeLearner(path, {"pupil0042", "school7.jpg"}))
//       std::cerr << *error;
//
// The database is copied (through SQLite, so a half-finished transaction of the app is rolled
// back first) to a temporary file beside it, the copy is brought to the app's schema version by
// the app's own steps (progress/schema_steps.h), its USERS table is made to hold exactly the one
// new row, and the copy is given the original's owner, group and mode, flushed and renamed over
// the original. TESTS rows are never
// touched; a failure at any point leaves the original file as it was.
#include <optional>
#include <string>

namespace miraty::provision {

// Learner ids: 1 to kMaxIdLength ASCII letters and digits.
constexpr std::size_t kMaxIdLength = 32;

struct LearnerRecord {
    std::string id;
    // The start-up banner's file name; nullopt keeps the banner the file already names.
    std::optional<std::string> banner;
};

bool validLearnerId(const std::string& id);
// A banner name the app uses as it stands: a plain file name (the app's own rule) of UTF-8
// without control, bidirectional or invisible characters.
bool validBannerName(const std::string& name);

// Replaces the USERS rows of the app's database at path with the one row of record.
// nullopt when written, else why nothing was written.
std::optional<std::string> writeLearner(const std::string& path, const LearnerRecord& record);

}  // namespace miraty::provision
