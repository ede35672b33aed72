#pragma once
// Score rows read back from a damaged copy of the progress database. SQLite's own recovery
// (sqlite3_recover, the sqlite_dbpage table) is not in every SQLite a device has, and a query
// stops at the first damaged page, so the file is read page by page as the file format lays it
// out: every table leaf page that still parses gives its rows, whatever lies before or after it
// (a truncated tail, a scribbled page, a lost interior page). A row is taken as a score row when
// its record has the four columns of TESTS, all text or NULL, with a test id made of letters,
// digits and '_' (USERS rows have three columns, the schema table five); a row spilling onto
// overflow pages is passed over (score rows are far too short for that).
#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;

namespace miraty::progress {

struct ScoreRow {
    std::int64_t rowid = 0;
    std::string testId, learnerId, score, date;
    // Bit c set: column c (TestID, ID, Score, Date) was NULL.
    unsigned nulls = 0;
    bool operator==(const ScoreRow&) const = default;
};

// The score rows found in the file at path, in rowid order, one per rowid; nothing when the
// file cannot be read. Reads the file once, a page at a time.
std::vector<ScoreRow> salvageScoreRows(const std::string& path);

// Adds the rows to TESTS of the open database, in their order, in one transaction (their rowids
// are not kept: the newest row of a test id stays the newest). True when all were added.
bool addScoreRows(sqlite3* db, const std::vector<ScoreRow>& rows);

}  // namespace miraty::progress
