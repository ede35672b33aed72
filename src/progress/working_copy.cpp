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

// One connection, closed when it goes out of scope.
class Connection {
  public:
    Connection(const std::string& path, int flags)
        : ok_(sqlite3_open_v2(path.c_str(), &db_, flags, nullptr) == SQLITE_OK) {}
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }
    bool ok() const { return ok_; }
    std::string error() const { return db_ ? sqlite3_errmsg(db_) : "out of memory"; }

  private:
    sqlite3* db_ = nullptr;
    bool ok_;
};

// Why the working copy cannot be used, or the empty text.
std::string problemOf(const std::string& working) {
    if (Files::isDirectory(working))
        return "a folder is in its place";
    Connection db(working, SQLITE_OPEN_READWRITE);
    if (!db.ok())
        return "cannot be opened (" + db.error() + ")";
    return schemaProblem(db.get());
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

// Keeps the kKeptBrokenCopies most recent set-aside copies of working.
void pruneSetAside(const std::string& working) {
    const std::vector<std::string> copies = setAsideCopies(working);
    for (std::size_t i = 0; i + kKeptBrokenCopies < copies.size(); ++i)
        removeWithCompanions(working + kBrokenMark + copies[i]);
}

// Renames working (and its journal files) to a set-aside name; that name, or empty text.
std::string setAside(const std::string& working) {
    const std::string stamp = utcStamp();
    long number = 0;
    for (const std::string& copy : setAsideCopies(working)) {
        if (const auto age = ageOf(copy); age.first == stamp)
            number = std::max(number, age.second);
    }
    const std::string aside =
        working + kBrokenMark + stamp + (number > 0 ? "-" + std::to_string(number + 1) : "");
    if (Files::exists(aside) || !Files::rename(working, aside))
        return {};
    for (const char* companion : kCompanions) {
        if (Files::exists(working + companion))
            Files::rename(working + companion, aside + companion);
    }
    Files::sync(parentOf(working));
    pruneSetAside(working);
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

void migrate(const std::string& working) {
    Connection db(working, SQLITE_OPEN_READWRITE);
    const std::string why = db.ok() ? migrateSchema(db.get(), knownSchemaVersion()) : db.error();
    if (!why.empty()) {
        trace(kTag, "The database could not be brought to schema version " +
                        std::to_string(knownSchemaVersion()) + ": " + why);
    }
}

}  // namespace

bool prepareWorkingCopy(const std::string& templatePath, const std::string& workingPath,
                        bool check) {
    bool fresh = false;
    if (!Files::exists(workingPath)) {
        if (!copyTemplate(templatePath, workingPath))
            return false;
        fresh = true;
    }
    if (!check)
        return true;
    if (const std::string problem = problemOf(workingPath); !problem.empty()) {
        if (fresh) {
            // Setting the template's own copy aside would only make it again.
            trace(kTag, "The database template is not usable: " + problem);
            return true;
        }
        const std::string aside = setAside(workingPath);
        if (aside.empty()) {
            trace(kTag, "The database " + workingPath + " is not usable (" + problem +
                            ") and cannot be set aside");
            return false;
        }
        if (!copyTemplate(templatePath, workingPath))
            return false;
        trace(kTag, "The database was set aside as " + nameOf(aside) + " (" + problem +
                        "); a fresh one was made from the template");
    }
    migrate(workingPath);
    return true;
}

}  // namespace miraty::progress
