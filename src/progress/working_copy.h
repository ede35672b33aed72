#pragma once
// The working copy of the progress database, made fit to open: copied from the template when
// it is missing; set aside and made again from the template when it is not a readable SQLite
// database with the app's tables at a schema version this build knows (schema_steps.h); brought
// to the newest schema version by the numbered steps when it is older.
//
// Only damage sets a copy aside: SQLite reporting a damaged file or no database (SQLITE_CORRUPT,
// SQLITE_NOTADB), a failing quick_check, missing tables, a newer schema, a folder in its place.
// A copy that cannot be checked just now (busy or locked by another process, read-only, not
// openable, an I/O error) is left alone and used for what it gives; it is checked again at the
// next preparation that asks for a check.
//
// Set aside means renamed to "<working copy>.broken-<UTC date and time>" (with its journal
// files, if any), for a school to recover by hand, after every score row that can still be read
// from it was copied into the fresh copy (salvage.h). It is written as two diagnostic lines (the
// set-aside copy and the number of rows saved). The fresh copy holds the template's learner
// record. Of the set-aside copies the three most recent are kept and the one holding the most
// score rows, so a copy with more rows than the working copy is never the one deleted.
#include <string>

namespace miraty::progress {

// How many of the most recent set-aside copies are kept beside the working copy (besides the
// one holding the most score rows).
inline constexpr int kKeptBrokenCopies = 3;
// What the name of a set-aside copy adds to the working copy's.
inline constexpr const char* kBrokenMark = ".broken-";

enum class WorkingCopy {
    Ready,      // fit to open (checked, or no check asked)
    Unchecked,  // there, but it could not be checked now: open it, check it again later
    Missing,    // no working copy to open
};

// Makes the working copy at workingPath fit to open, as above; check false only copies the
// template when the working copy is missing.
WorkingCopy prepareWorkingCopy(const std::string& templatePath, const std::string& workingPath,
                               bool check = true);

}  // namespace miraty::progress
