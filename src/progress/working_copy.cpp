#include "progress/working_copy.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <ctime>
#include <utility>
#include <vector>

#include "platform/files.h"
#include "platform/paths.h"
#include "platform/trace.h"
#include "progress/connection.h"
#include "progress/salvage.h"
#include "progress/schema_steps.h"

namespace miraty::progress {
namespace {

using platform::Files;

using platform::endsWith;
using platform::nameOf;
using platform::parentOf;

constexpr const char* kTag = "progress";
// The files SQLite keeps beside a database; they go where the database goes.
constexpr std::array<const char*, 3> kCompanions = {"-journal", "-wal", "-shm"};

// "20261231T143000Z": sorts in time order and holds no temporary mark.
std::string utcStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &utc);
    return text;
}

// Why the working copy cannot be used, or the empty text.
SchemaCheck problemOf(const std::string& working) {
    if (Files::isDirectory(working))
        return {"a folder is in its place", true};
    Connection db(working, SQLITE_OPEN_READWRITE);
    if (!db.ok())
        return {"cannot be opened (" + db.error() + ")", isDamage(db.resultCode())};
    return checkSchema(db.get());
}

void removeWithCompanions(const std::string& path) {
    Files::removeTree(path);
    for (const char* companion : kCompanions)
        Files::remove(path + companion);
}

// Where a set-aside copy's name (after the working copy's name and kBrokenMark) sorts: by its
// time, then by the number a second copy of the same second carries ("-2"; none counts as 1).
std::pair<std::string, long> ageOf(const std::string& rest) {
    const auto dash = rest.find('-');
    if (dash == std::string::npos)
        return {rest, 1};
    return {rest.substr(0, dash), std::strtol(rest.c_str() + dash + 1, nullptr, 10)};
}

bool isCompanion(const std::string& name) {
    return std::any_of(kCompanions.begin(), kCompanions.end(),
                       [&name](const char* c) { return endsWith(name, c); });
}

// The set-aside copies of working (their names after the working copy's name and the mark),
// oldest first.
std::vector<std::string> setAsideCopies(const std::string& working) {
    const std::string prefix = nameOf(working) + kBrokenMark;
    std::vector<std::string> copies;
    for (const std::string& name : Files::list(parentOf(working))) {
        if (name.rfind(prefix, 0) == 0 && !isCompanion(name))
            copies.push_back(name.substr(prefix.size()));
    }
    std::sort(copies.begin(), copies.end(),
              [](const std::string& a, const std::string& b) { return ageOf(a) < ageOf(b); });
    return copies;
}

// Keeps the kKeptBrokenCopies most recent set-aside copies of working and, of the older ones,
// the one holding the most score rows (the most recent of equals).
void pruneSetAside(const std::string& working) {
    const std::vector<std::string> copies = setAsideCopies(working);
    if (copies.size() <= static_cast<std::size_t>(kKeptBrokenCopies))
        return;
    const std::size_t older = copies.size() - kKeptBrokenCopies;
    std::size_t richest = 0, mostRows = 0;
    for (std::size_t i = 0; i < older; ++i) {
        const std::string path = working + kBrokenMark + copies[i];
        const std::size_t rows = Files::isDirectory(path) ? 0 : salvageScoreRows(path).size();
        if (rows >= mostRows) {
            mostRows = rows;
            richest = i;
        }
    }
    for (std::size_t i = 0; i < older; ++i) {
        if (i != richest)
            removeWithCompanions(working + kBrokenMark + copies[i]);
    }
}

// Renames working (and its journal files) to a set-aside name; that name, or empty text.
std::string setAside(const std::string& working) {
    const std::string stamp = utcStamp();
    long number = 0;
    for (const std::string& copy : setAsideCopies(working)) {
        if (const auto age = ageOf(copy); age.first == stamp)
            number = std::max(number, age.second);
    }
    std::string aside = working + kBrokenMark + stamp;
    if (number > 0)
        aside.append("-").append(std::to_string(number + 1));
    if (Files::exists(aside) || !Files::rename(working, aside))
        return {};
    for (const char* companion : kCompanions) {
        if (Files::exists(working + companion))
            Files::rename(working + companion, aside + companion);
    }
    Files::sync(parentOf(working));
    return aside;
}

bool copyTemplate(const std::string& templatePath, const std::string& working) {
    if (!Files::exists(templatePath)) {
        trace(kTag, "The database template is missing: " + templatePath);
        return false;
    }
    if (!Files::copy(templatePath, working)) {
        trace(kTag, "The database template could not be copied to " + working);
        return false;
    }
    return true;
}

// Copies the rows saved from a set-aside copy into the fresh working copy, one line saying how
// many.
void addSalvagedRows(const std::string& working, const std::vector<ScoreRow>& rows) {
    Connection db(working, SQLITE_OPEN_READWRITE);
    if (rows.empty() || (db.ok() && addScoreRows(db.get(), rows))) {
        trace(kTag, std::to_string(rows.size()) +
                        " score rows were saved from the set-aside copy into the fresh one");
    } else {
        trace(kTag,
              "The " + std::to_string(rows.size()) +
                  " score rows read from the set-aside copy could not be added: " + db.error());
    }
}

void migrate(const std::string& working) {
    Connection db(working, SQLITE_OPEN_READWRITE);
    const std::string why = db.ok() ? migrateSchema(db.get(), knownSchemaVersion()) : db.error();
    if (!why.empty()) {
        trace(kTag, "The database could not be brought to schema version " +
                        std::to_string(knownSchemaVersion()) + ": " + why);
    }
}

}  // namespace

WorkingCopy prepareWorkingCopy(const std::string& templatePath, const std::string& workingPath,
                               bool check) {
    bool fresh = false;
    if (!Files::exists(workingPath)) {
        if (!copyTemplate(templatePath, workingPath))
            return WorkingCopy::Missing;
        fresh = true;
    }
    if (!check)
        return WorkingCopy::Ready;
    const SchemaCheck problem = problemOf(workingPath);
    if (!problem.problem.empty() && !problem.damaged) {
        // Busy is not broken: a lock, a read-only file or an I/O error may pass.
        trace(kTag, "The database cannot be checked now (" + problem.problem +
                        "); the scores it gives are used and it is checked again later");
        return WorkingCopy::Unchecked;
    }
    if (!problem.problem.empty()) {
        if (fresh) {
            // Setting the template's own copy aside would only make it again.
            trace(kTag, "The database template is not usable: " + problem.problem);
            return WorkingCopy::Ready;
        }
        const std::vector<ScoreRow> saved = salvageScoreRows(workingPath);
        const std::string aside = setAside(workingPath);
        if (aside.empty()) {
            trace(kTag, "The database " + workingPath + " is not usable (" + problem.problem +
                            ") and cannot be set aside");
            return WorkingCopy::Missing;
        }
        if (!copyTemplate(templatePath, workingPath))
            return WorkingCopy::Missing;
        trace(kTag, "The database was set aside as " + nameOf(aside) + " (" + problem.problem +
                        "); a fresh one was made from the template");
        migrate(workingPath);
        addSalvagedRows(workingPath, saved);
        pruneSetAside(workingPath);
        return WorkingCopy::Ready;
    }
    migrate(workingPath);
    return WorkingCopy::Ready;
}

}  // namespace miraty::progress
