#pragma once
// The schema of the progress database and the numbered steps that bring an older file to it.
// The file carries its version in PRAGMA user_version: 0 is the first release (USERS ids as
// whole numbers), step N brings version N-1 to N. Each step runs in one transaction together
// with the new version number, so a file is always at one version or the next, never between.
// No step ever drops a TESTS row. The app (working_copy.h) and miraty-provision use the same
// steps.
#include <string>

struct sqlite3;

namespace miraty::progress {

// The newest version this build knows: the number of steps.
int knownSchemaVersion();

// The file's PRAGMA user_version, or -1 when it cannot be read.
int schemaVersion(sqlite3* db);

// What checking the open file found: why it is not a readable database with the app's tables at
// a version this build knows (PRAGMA quick_check, USERS (id, banner), TESTS (TestID, ID, Score,
// Date), a user_version no newer than knownSchemaVersion()), or the empty text. damaged tells
// a file that is broken, foreign or newer from one that could not be read just now (busy,
// locked, an I/O error): only the first is ever set aside. The whole check reads in one
// transaction, so it sees one state of the file.
struct SchemaCheck {
    std::string problem;
    bool damaged = false;
};
SchemaCheck checkSchema(sqlite3* db);

// checkSchema(db).problem.
std::string schemaProblem(sqlite3* db);

// Applies the steps after the file's version up to target (at most knownSchemaVersion()).
// Returns the empty text when the file is at target, otherwise why not (the failed step is
// rolled back; the steps before it stay).
std::string migrateSchema(sqlite3* db, int target);

}  // namespace miraty::progress
