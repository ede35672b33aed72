#include "provision.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "common/visible_text.h"
#include "platform/files.h"
#include "progress/connection.h"
#include "progress/schema_steps.h"
#include "shell/startup.h"

namespace miraty::provision {
namespace {

namespace fs = std::filesystem;

class Connection {
  public:
    // With the app's busy timeout: a copy the app holds for a moment is waited for.
    Connection(const std::string& path, int flags) {
        if (progress::openWithBusyTimeout(path, flags, &db_) != SQLITE_OK) {
            error_ = db_ ? sqlite3_errmsg(db_) : "out of memory";
            sqlite3_close(db_);
            db_ = nullptr;
        }
    }
    ~Connection() { sqlite3_close(db_); }
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* get() const { return db_; }
    const std::string& error() const { return error_; }
    // Runs a statement with text parameters; rows (as texts, NULL as nullopt) go to *rows.
    bool run(const char* sql, const std::vector<std::optional<std::string>>& params = {},
             std::vector<std::vector<std::optional<std::string>>>* rows = nullptr) {
        if (!db_)
            return false;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db_, sql, -1, &st, nullptr) != SQLITE_OK)
            return fail();
        for (std::size_t i = 0; i < params.size(); ++i) {
            const int index = static_cast<int>(i) + 1;
            const int rc =
                params[i] ? sqlite3_bind_text(st, index, params[i]->data(),
                                              static_cast<int>(params[i]->size()), SQLITE_TRANSIENT)
                          : sqlite3_bind_null(st, index);
            if (rc != SQLITE_OK) {
                sqlite3_finalize(st);
                return fail();
            }
        }
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (!rows)
                continue;
            std::vector<std::optional<std::string>> row;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                const auto* text = sqlite3_column_text(st, c);
                row.push_back(text ? std::optional<std::string>(reinterpret_cast<const char*>(text))
                                   : std::nullopt);
            }
            rows->push_back(std::move(row));
        }
        sqlite3_finalize(st);
        return rc == SQLITE_DONE || fail();
    }

  private:
    bool fail() {
        error_ = sqlite3_errmsg(db_);
        return false;
    }
    sqlite3* db_ = nullptr;
    std::string error_;
};

using Rows = std::vector<std::vector<std::optional<std::string>>>;

// Why the open database is not the app's own, or nullopt when it is.
std::optional<std::string> notTheAppsDatabase(Connection& db) {
    const std::string why = progress::schemaProblem(db.get());
    if (why.empty())
        return std::nullopt;
    return why;
}

// In the copy: brought to the app's schema version by the app's own steps, then USERS holds
// exactly the record's row, keeping the old name and (unless a new one is given) the old banner
// of the first row.
bool replaceUsers(Connection& copy, const LearnerRecord& record, std::string& why) {
    why = progress::migrateSchema(copy.get(), progress::knownSchemaVersion());
    if (!why.empty())
        return false;
    Rows first;
    if (!copy.run("SELECT name, banner FROM USERS LIMIT 1", {}, &first))
        return false;
    const std::optional<std::string> name = first.empty() ? std::nullopt : first[0][0];
    const std::optional<std::string> banner =
        record.banner ? record.banner : (first.empty() ? std::nullopt : first[0][1]);
    if (!copy.run("BEGIN IMMEDIATE"))
        return false;
    if (!copy.run("DELETE FROM USERS") ||
        !copy.run("INSERT INTO USERS (id, name, banner) VALUES (?1, ?2, ?3)",
                  {record.id, name, banner})) {
        copy.run("ROLLBACK");
        return false;
    }
    return copy.run("COMMIT");
}

// A new empty file beside target, for the copy; empty string when none can be made.
std::string temporaryBeside(const fs::path& target) {
    std::string name = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX"));
    const int fd = ::mkstemp(name.data());
    if (fd < 0)
        return "";
    ::close(fd);
    return name;
}

// Copies source into the file at copyPath and writes the record there; flushed when it ends.
std::optional<std::string> writeCopy(Connection& source, const std::string& copyPath,
                                     const LearnerRecord& record) {
    Connection copy(copyPath, SQLITE_OPEN_READWRITE);
    if (!copy.get())
        return "cannot open a temporary copy: " + copy.error();
    sqlite3_backup* backup = sqlite3_backup_init(copy.get(), "main", source.get(), "main");
    const bool copied = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (sqlite3_backup_finish(backup) != SQLITE_OK || !copied)
        return "cannot copy the database: " + std::string(sqlite3_errmsg(copy.get()));
    std::string why;
    if (!copy.run("PRAGMA synchronous = FULL") || !replaceUsers(copy, record, why))
        return "cannot write the learner record: " + (why.empty() ? copy.error() : why);
    return std::nullopt;
}

}  // namespace

bool validLearnerId(const std::string& id) {
    if (id.empty() || id.size() > kMaxIdLength)
        return false;
    for (unsigned char c : id) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter && !(c >= '0' && c <= '9'))
            return false;
    }
    return true;
}

bool validBannerName(const std::string& name) {
    return shell::safeBannerName(name) == name && tools::visibleText(name);
}

std::optional<std::string> writeLearner(const std::string& path, const LearnerRecord& record) {
    if (!validLearnerId(record.id))
        return "the learner id must be 1 to " + std::to_string(kMaxIdLength) +
               " letters (a-z, A-Z) and digits: " + record.id;
    if (record.banner && !validBannerName(*record.banner))
        return "the banner must be a plain file name (no folders, no control, bidirectional or "
               "invisible characters): " +
               *record.banner;
    std::error_code ec;
    const fs::path target = fs::canonical(path, ec);
    if (ec || !fs::is_regular_file(target))
        return "no such database file: " + path;
    struct stat info {};
    if (::stat(target.c_str(), &info) != 0)
        return "cannot read " + path;

    // Opened without the create flag; the read transaction keeps the app from committing
    // anything between the copy and the rename.
    Connection source(target.string(), SQLITE_OPEN_READWRITE);
    if (!source.get())
        return "cannot open " + path + ": " + source.error();
    if (auto why = notTheAppsDatabase(source))
        return path + ": " + *why;
    if (!source.run("BEGIN") || !source.run("SELECT count(*) FROM sqlite_master"))
        return "cannot read " + path + ": " + source.error();

    const std::string copyPath = temporaryBeside(target);
    if (copyPath.empty())
        return "cannot make a temporary file beside " + path;
    std::optional<std::string> error = writeCopy(source, copyPath, record);
    // The replacement belongs to whoever owned the file (the device's app user, when run as
    // root), with its mode.
    if (!error && ::chown(copyPath.c_str(), info.st_uid, info.st_gid) != 0)
        error = "cannot give the copy the owner and group of " + path;
    if (!error &&
        (::chmod(copyPath.c_str(), info.st_mode & 07777) != 0 || !platform::Files::sync(copyPath)))
        error = "cannot flush the temporary copy " + copyPath;
    if (!error && ::rename(copyPath.c_str(), target.c_str()) != 0)
        error = "cannot replace " + path;
    if (error) {
        fs::remove(copyPath, ec);
        return error;
    }
    platform::Files::sync(target.parent_path().string());
    source.run("COMMIT");
    return std::nullopt;
}

}  // namespace miraty::provision
