#pragma once
// The working copy of the progress database, made fit to open: copied from the template when
// it is missing; set aside and made again from the template when it is not a readable SQLite
// database with the app's tables at a schema version this build knows (schema_steps.h); brought
// to the newest schema version by the numbered steps when it is older.
//
// Set aside means renamed to "<working copy>.broken-<UTC date and time>" (with its journal
// files, if any), for a school to recover by hand; the three most recent are kept. It is written
// as one diagnostic line. The fresh copy holds the template's learner record.
#include <string>

namespace miraty::progress {

// How many set-aside copies are kept beside the working copy.
inline constexpr int kKeptBrokenCopies = 3;
// What the name of a set-aside copy adds to the working copy's.
inline constexpr const char* kBrokenMark = ".broken-";

// Makes the working copy at workingPath fit to open, as above; check false only copies the
// template when the working copy is missing. True when there is a working copy to open.
bool prepareWorkingCopy(const std::string& templatePath, const std::string& workingPath,
                        bool check = true);

}  // namespace miraty::progress
