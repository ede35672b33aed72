/*
 * Decides whether a database can be used by this app and raises its schema to a wanted version.
 * SQLite's user_version counts the steps already applied: kSteps[n] leads from version n to n + 1,
 * so the length of that table is the newest version known. checkSchema() only reads, and separates
 * damage from failures that may pass; migrateSchema() writes, with one transaction per step. Both
 * run their SQL through exec(), where the empty text means success, and rows().
 */
#include "progress/schema_steps.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <vector>

#include "progress/connection.h"

namespace miraty::progress {
namespace {

// Runs sql (statements without parameters); the empty text or SQLite's reason.
std::string exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK)
        return {};
    std::string why = message ? message : sqlite3_errmsg(db);
    sqlite3_free(message);
    // An empty reason would read as success to the callers, so a failure always returns some text.
    return why.empty() ? "failed" : why;
}

// The rows of a one-column or two-column query, as texts ("" for NULL); false on failure.
bool rows(sqlite3* db, const char* sql, const char* param,
          std::vector<std::array<std::string, 2>>& out) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        return false;
    }
    if (param)
        sqlite3_bind_text(st, 1, param, -1, SQLITE_STATIC);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::array<std::string, 2> row;
        for (int c = 0; c < std::min(2, sqlite3_column_count(st)); ++c) {
            const auto* text = sqlite3_column_text(st, c);
            row[static_cast<std::size_t>(c)] = text ? reinterpret_cast<const char*>(text) : "";
        }
        out.push_back(std::move(row));
    }
    sqlite3_finalize(st);
    // Only SQLITE_DONE means that the result is complete; after an error halfway, out still holds
    // the rows read before it.
    return rc == SQLITE_DONE;
}

// Column names and upper-case declared types of a table (empty when it does not exist).
constexpr const char* kColumnsQuery = "SELECT name, upper(type) FROM pragma_table_info(?1)";

std::vector<std::array<std::string, 2>> columnsOf(sqlite3* db, const char* table) {
    std::vector<std::array<std::string, 2>> columns;
    rows(db, kColumnsQuery, table, columns);
    return columns;
}

bool hasColumn(const std::vector<std::array<std::string, 2>>& columns, const char* name) {
    return std::any_of(columns.begin(), columns.end(),
                       [name](const auto& c) { return c[0] == name; });
}

// Step 1: USERS.id becomes text, so ids keep their letters and leading zeros. A file whose
// column is text already (made from a later template without a version) only gets the number.
std::string textLearnerIds(sqlite3* db) {
    const auto users = columnsOf(db, "USERS");
    const bool textIds = std::any_of(users.begin(), users.end(),
                                     [](const auto& c) { return c[0] == "id" && c[1] == "TEXT"; });
    if (textIds)
        return {};
    // A table without a name column supplies the literal NULL in the SELECT below, so the same
    // statement fits both layouts.
    const std::string name = hasColumn(users, "name") ? "name" : "NULL";
    // SQLite cannot change a column's type in place, so the table is rebuilt: a stored number 7
    // becomes the text "7". Rows without an id are left out because the new column is NOT NULL,
    // and ORDER BY rowid keeps the first learner first, the row that the database class reads. The
    // step opens no transaction itself; migrateSchema() runs it inside one, so a failure between
    // the DROP and the RENAME loses nothing.
    return exec(db,
                "CREATE TABLE USERS_text (id TEXT NOT NULL, name TEXT, banner TEXT);"
                "INSERT INTO USERS_text (id, name, banner) SELECT CAST(id AS TEXT), " +
                    name +
                    ", banner FROM USERS WHERE id IS NOT NULL ORDER BY rowid;"
                    "DROP TABLE USERS;"
                    "ALTER TABLE USERS_text RENAME TO USERS;");
}

using Step = std::string (*)(sqlite3*);
// The position of a step is the version it starts from, so new steps go at the end; moving or
// removing one would change what the numbers in existing files mean.
constexpr std::array<Step, 1> kSteps = {textLearnerIds};

}  // namespace

int knownSchemaVersion() {
    return static_cast<int>(kSteps.size());
}

int schemaVersion(sqlite3* db) {
    std::vector<std::array<std::string, 2>> version;
    if (!rows(db, "PRAGMA user_version", nullptr, version) || version.size() != 1)
        return -1;
    return static_cast<int>(std::strtol(version[0][0].c_str(), nullptr, 10));
}

SchemaCheck checkSchema(sqlite3* db) {
    // A failed statement is damage only when SQLite says so; anything else (busy, locked, an
    // I/O error) may pass.
    auto unreadable = [db](const char* what) {
        // The error code and text belong to the connection's latest call, so this has to run
        // before another statement does.
        const bool damaged = isDamage(sqlite3_extended_errcode(db));
        return SchemaCheck{
            std::string(damaged ? what : "cannot be read now") + " (" + sqlite3_errmsg(db) + ")",
            damaged};
    };
    // One transaction around all the checks makes them see the same state of the file, even while
    // another connection writes.
    if (!exec(db, "BEGIN").empty())
        return unreadable("cannot be read");
    // Ends the transaction on each return below. The returned value is built before this
    // destructor runs, so the COMMIT cannot overwrite the error that unreadable() reports.
    struct EndRead {
        sqlite3* db;
        ~EndRead() { exec(db, "COMMIT"); }
    } endRead{db};
    std::vector<std::array<std::string, 2>> check;
    if (!rows(db, "PRAGMA quick_check", nullptr, check))
        return unreadable("not a readable SQLite database");
    // quick_check answers a sound file with the single row "ok"; otherwise its rows are findings,
    // and the first is quoted.
    if (check.size() != 1 || check[0][0] != "ok")
        return {"damaged (quick_check: " + (check.empty() ? std::string() : check[0][0]) + ")",
                true};
    std::vector<std::array<std::string, 2>> users, tests;
    // rows() is called directly because columnsOf() would make a failed read look like a missing
    // table.
    if (!rows(db, kColumnsQuery, "USERS", users) || !rows(db, kColumnsQuery, "TESTS", tests))
        return unreadable("its tables cannot be read");
    if (!hasColumn(users, "id") || !hasColumn(users, "banner"))
        return {"not the app's database: no USERS table with id and banner", true};
    for (const char* column : {"TestID", "ID", "Score", "Date"}) {
        if (!hasColumn(tests, column))
            return {"not the app's database: no TESTS table with TestID, ID, Score, Date", true};
    }
    const int version = schemaVersion(db);
    if (version < 0)
        return unreadable("its schema version cannot be read");
    // The flag is set here although no bytes are broken: trying again later would not make a newer
    // file usable.
    if (version > knownSchemaVersion())
        return {"schema version " + std::to_string(version) + " is newer than this app knows (" +
                    std::to_string(knownSchemaVersion()) + ")",
                true};
    return {};
}

std::string schemaProblem(sqlite3* db) {
    return checkSchema(db).problem;
}

std::string migrateSchema(sqlite3* db, int target) {
    // The cap keeps the index into kSteps in range. A file already at or above the target skips
    // the loop and stays untouched.
    target = std::min(target, knownSchemaVersion());
    int version = schemaVersion(db);
    if (version < 0)
        return "its schema version cannot be read";
    for (; version < target; ++version) {
        const std::string number = std::to_string(version + 1);
        if (std::string why = exec(db, "BEGIN IMMEDIATE"); !why.empty())
            return "step " + number + ": " + why;
        std::string why = kSteps[static_cast<std::size_t>(version)](db);
        // The number is written in the step's own transaction, so tables and version change
        // together: from version 0, kSteps[0] runs and 1 is stored. If a later step fails, the
        // earlier ones stay committed and the next run continues from there.
        if (why.empty())
            why = exec(db, "PRAGMA user_version = " + number);
        if (why.empty())
            why = exec(db, "COMMIT");
        if (!why.empty()) {
            // The reason is already held in why, so the ROLLBACK cannot replace it.
            exec(db, "ROLLBACK");
            return "step " + number + ": " + why;
        }
    }
    return {};
}

}  // namespace miraty::progress
