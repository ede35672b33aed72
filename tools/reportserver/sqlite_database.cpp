// The report cards in an SQLite file: one connection behind a mutex, write-ahead log, every
// commit flushed before its posts are answered, posts arriving together committed together.
#include <sqlite3.h>

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>

#include "overview_sql.h"
#include "report_database.h"
#include "schema_steps.h"

namespace miraty::reportserver {
namespace {

// cards() reads these columns by position, with grade at 3 and report_values at 4, so a change of
// order here has to be made there too.
constexpr const char* kCardColumns = "seq, learner_id, received, grade, report_values, sender";
constexpr SqlDialect kDialect{'?', "received", ""};
// The report service's mark in the file's header (PRAGMA application_id): "MRep".
constexpr std::int64_t kApplicationId = 0x4d526570;

// One prepared statement, finalized together with the object. When preparing fails st_ stays null
// and step() answers SQLITE_ERROR, so a caller may bind and step at once and test just the result
// of the step.
class Statement {
  public:
    Statement(sqlite3* db, const std::string& sql) {
        sqlite3_prepare_v2(db, sql.c_str(), -1, &st_, nullptr);
    }
    ~Statement() { sqlite3_finalize(st_); }
    // A copy would finalize the same handle a second time.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ok() const { return st_ != nullptr; }
    // Each bind() fills the next parameter, counting from 1, so a chain of calls must follow the
    // order ?1, ?2, ?3. SQLITE_TRANSIENT makes SQLite copy the text, so the argument may be gone
    // by the time of step().
    Statement& bind(const std::string& text) {
        sqlite3_bind_text(st_, ++bound_, text.data(), static_cast<int>(text.size()),
                          SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bind(std::int64_t number) {
        sqlite3_bind_int64(st_, ++bound_, number);
        return *this;
    }
    int step() { return st_ ? sqlite3_step(st_) : SQLITE_ERROR; }
    // Columns count from 0, unlike parameters. SQL NULL comes back as "", so use null() where the
    // two must be told apart. The text is copied because SQLite's pointer does not outlive the
    // next step().
    std::string text(int column) {
        const unsigned char* v = sqlite3_column_text(st_, column);
        return v ? reinterpret_cast<const char*>(v) : "";
    }
    std::int64_t number(int column) { return sqlite3_column_int64(st_, column); }
    bool null(int column) { return sqlite3_column_type(st_, column) == SQLITE_NULL; }

  private:
    sqlite3_stmt* st_ = nullptr;
    int bound_ = 0;
};

// Three locks divide the state: mutex_ for db_, readerMutex_ for reader_, queueMutex_ for the
// queue and its flags. No method holds two of them at once, so they cannot deadlock against each
// other; keep it that way.
class SqliteDatabase : public ReportDatabase {
  public:
    // Takes over db, which the destructor closes.
    explicit SqliteDatabase(sqlite3* db) : db_(db) {}
    ~SqliteDatabase() override {
        // reader_ is still null when opening stops before setReader(); closing a null connection
        // does nothing.
        sqlite3_close(reader_);
        sqlite3_close(db_);
    }

    // Reads go through a connection of their own: in write-ahead-log mode a read never waits
    // for a commit nor a commit for a read, so a teacher's page over many learners does not
    // hold up the pupils' posts.
    void setReader(sqlite3* reader) { reader_ = reader; }

    // Cards that arrive while a commit is under way wait for the next one, which then takes
    // them all in one transaction (one flush for many posts). Each caller returns once its
    // card is committed, or with false when its transaction failed and nothing of it stayed.
    bool add(const IncomingCard& card) override {
        // Shared between the queue, the batch and this caller, who still has to read done and ok
        // after the queue has been swapped away.
        auto pending = std::make_shared<Pending>(Pending{card});
        std::unique_lock lock(queueMutex_);
        queue_.push_back(pending);
        // A caller whose card is not done either commits for everybody or waits. Say A is
        // committing alone when B and C arrive: both queue and sleep, then the first of them to
        // get the lock commits both cards and the other finds its own done. Looping also covers
        // wakeups without a cause.
        while (!pending->done) {
            if (!committing_) {
                committing_ = true;
                std::vector<std::shared_ptr<Pending>> batch;
                // The caller's own card is in this batch: it is not done and nobody is committing,
                // so it must still be in the queue.
                batch.swap(queue_);
                // The queue is left open during the flush; with the lock held no further card
                // could join the next batch.
                lock.unlock();
                const bool ok = commitBatch(batch);
                lock.lock();
                // One result goes to the whole batch. It is set under queueMutex_, so a waiter
                // cannot miss it between testing done and going to sleep.
                for (auto& p : batch) {
                    p->ok = ok;
                    p->done = true;
                }
                committing_ = false;
                // Wakes all, because the sleepers are of two sorts: those whose card is now done,
                // and those queued since, one of whom must commit next. Waking a single thread
                // could pick the first sort and leave the queue standing.
                committed_.notify_all();
            } else {
                committed_.wait(lock);
            }
        }
        return pending->ok;
    }

    std::optional<OverviewResult> overview(const OverviewQuery& query) override {
        std::lock_guard lock(readerMutex_);
        OverviewResult result;
        const std::string pattern = likePattern(query.search);
        Statement page(reader_, overviewPageSql(kDialect, query));
        // The order must match the parameters of overviewPageSql(): class, pattern, limit, offset.
        page.bind(query.className).bind(pattern).bind(std::int64_t{query.limit}).bind(query.offset);
        int rc;
        while ((rc = page.step()) == SQLITE_ROW) {
            OverviewRow row{{page.text(0), page.text(1), page.text(2)}, std::nullopt};
            // Columns 0 to 2 are the learner, 3 to 7 the latest card and 8 the total. Column 3 is
            // NULL for a learner without a card, and number() would turn that into 0, so it is
            // tested first.
            if (!page.null(3))
                row.latest = StoredCard{page.number(3), page.text(0), page.text(4),
                                        page.text(6),   page.text(5), page.text(7)};
            result.total = page.number(8);
            result.rows.push_back(std::move(row));
        }
        // Anything but SQLITE_DONE means the reading broke off; the rows so far are dropped rather
        // than shown as a full page.
        if (rc != SQLITE_DONE)
            return std::nullopt;
        // The total travels in the rows, so an empty page has none and it is counted separately.
        // overviewAnswer() needs it to tell a page past the end from a search that matches nobody.
        if (result.rows.empty()) {
            Statement count(reader_, overviewCountSql(kDialect));
            if (count.bind(query.className).bind(pattern).step() != SQLITE_ROW)
                return std::nullopt;
            result.total = count.number(0);
        }
        // All classes of the roster, whatever the query filters by.
        Statement classes(reader_, "SELECT DISTINCT class_name FROM roster ORDER BY class_name");
        while ((rc = classes.step()) == SQLITE_ROW)
            result.classes.push_back(classes.text(0));
        if (rc != SQLITE_DONE)
            return std::nullopt;
        return result;
    }

    std::optional<HistoryResult> history(const std::string& learnerId, std::int64_t offset,
                                         int limit) override {
        HistoryResult result{{learnerId, "", ""}, 0, {}};
        {
            // The lock ends with this block because cards() below takes readerMutex_ itself, and a
            // std::mutex locked twice by one thread deadlocks.
            std::lock_guard lock(readerMutex_);
            Statement count(reader_, "SELECT count(*) FROM report_cards WHERE learner_id = ?1");
            if (count.bind(learnerId).step() != SQLITE_ROW)
                return std::nullopt;
            result.total = count.number(0);
            Statement entry(reader_, "SELECT name, class_name FROM roster WHERE learner_id = ?1");
            // SQLITE_DONE here means the learner is not in the roster. That is no failure: name
            // and class stay empty and the cards are still returned.
            const int rc = entry.bind(learnerId).step();
            if (rc == SQLITE_ROW)
                result.learner = {learnerId, entry.text(0), entry.text(1)};
            else if (rc != SQLITE_DONE)
                return std::nullopt;
        }
        // The inner query counts back from the newest card, the outer one restores rising order.
        // With cards 1 to 7, limit 3 and offset 3 the inner one picks 4, 3, 2 and the caller gets
        // 2, 3, 4.
        auto cardsOf = cards(
            std::string("SELECT * FROM (SELECT ") + kCardColumns +
                " FROM report_cards WHERE learner_id = ?1 ORDER BY seq DESC"
                " LIMIT ?2 OFFSET ?3) ORDER BY seq",
            [&](Statement& st) { st.bind(learnerId).bind(std::int64_t{limit}).bind(offset); });
        if (!cardsOf)
            return std::nullopt;
        result.cards = std::move(*cardsOf);
        return result;
    }

    // Deleting and inserting share one transaction, so after a failure the old roster is still
    // there. An empty list leaves an empty roster.
    bool replaceRoster(const std::vector<RosterEntry>& roster, std::string* error) override {
        std::lock_guard lock(mutex_);
        if (!exec("BEGIN IMMEDIATE"))
            return fail(error);
        if (!exec("DELETE FROM roster")) {
            // The message is fetched before the rollback, whose own result would replace it on the
            // connection.
            fail(error);
            exec("ROLLBACK");
            return false;
        }
        for (const RosterEntry& entry : roster) {
            // A new statement for each entry, since bind() goes on counting and has no way back to
            // ?1.
            Statement st(db_,
                         "INSERT INTO roster (learner_id, name, class_name) VALUES (?1, ?2, ?3)");
            if (st.bind(entry.learnerId).bind(entry.name).bind(entry.className).step() !=
                SQLITE_DONE) {
                fail(error);
                exec("ROLLBACK");
                return false;
            }
        }
        if (exec("COMMIT"))
            return true;
        fail(error);
        // A COMMIT that fails can leave the transaction open, and the next BEGIN on this
        // connection would then be refused.
        exec("ROLLBACK");
        return false;
    }

    // Takes cards strictly after the given seq, so a caller can pass the last seq it received and
    // get the following ones without a repeat.
    std::optional<std::vector<StoredCard>> cardsAfter(std::int64_t after, int limit) override {
        return cards(std::string("SELECT ") + kCardColumns +
                         " FROM report_cards WHERE seq > ?1 ORDER BY seq LIMIT ?2",
                     [&](Statement& st) { st.bind(after).bind(std::int64_t{limit}); });
    }

    bool addSession(const std::string& tokenHash, std::int64_t expires) override {
        std::lock_guard lock(mutex_);
        Statement purge(db_, "DELETE FROM teacher_sessions WHERE expires <= strftime('%s', 'now')");
        // The result is not looked at: a row that outstays its time is still refused by
        // sessionValid(), which compares expires itself.
        purge.step();
        Statement st(db_, "INSERT INTO teacher_sessions (token_hash, expires) VALUES (?1, ?2)");
        // noteFailure() returns false, so the right side records the reason without changing the
        // answer.
        return st.bind(tokenHash).bind(expires).step() == SQLITE_DONE || noteFailure(db_);
    }

    // A session is over at the very second of expires. A query that fails counts as not valid.
    bool sessionValid(const std::string& tokenHash, std::int64_t now) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "SELECT 1 FROM teacher_sessions WHERE token_hash = ?1 AND expires > ?2");
        return st.bind(tokenHash).bind(now).step() == SQLITE_ROW;
    }

    void removeSession(const std::string& tokenHash) override {
        std::lock_guard lock(mutex_);
        Statement st(db_, "DELETE FROM teacher_sessions WHERE token_hash = ?1");
        st.bind(tokenHash).step();
    }

    void removeAllSessions() override {
        std::lock_guard lock(mutex_);
        exec("DELETE FROM teacher_sessions");
    }

    int schemaVersion() override {
        std::lock_guard lock(mutex_);
        // versionLocked() takes no lock itself, because migrate() calls it with mutex_ already
        // held.
        return versionLocked();
    }

    // Applies the missing schema steps; false with a reason when one fails.
    bool migrate(std::string* error) {
        std::lock_guard lock(mutex_);
        if (!exec("CREATE TABLE IF NOT EXISTS schema_steps (version INTEGER PRIMARY KEY,"
                  " applied TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S', 'now')))"))
            return fail(error);
        // Stops before any step runs, so an older service does not work on tables it does not
        // know.
        if (versionLocked() > kSchemaVersion) {
            if (error)
                *error = "made by a newer report service (schema step " +
                         std::to_string(versionLocked()) + ")";
            return false;
        }
        for (const SchemaStep& step : kSchemaSteps) {
            // The write lock is taken before the version is read. If two processes start together,
            // the second waits here, then finds the step recorded and commits an empty
            // transaction. Steps must stand in rising order, because the version is the highest
            // one recorded and a lower step after it would be skipped.
            if (!exec("BEGIN IMMEDIATE"))
                return fail(error);
            if (versionLocked() < step.version) {
                // The step and its record are in the same transaction, so a step is never applied
                // without being recorded, nor the reverse.
                Statement record(db_, "INSERT INTO schema_steps (version) VALUES (?1)");
                if (!exec(step.sqlite) ||
                    record.bind(static_cast<std::int64_t>(step.version)).step() != SQLITE_DONE) {
                    // Fetched before the rollback replaces the message; failed holds the false
                    // that fail() returns.
                    const bool failed = fail(error);
                    exec("ROLLBACK");
                    return failed;
                }
            }
            if (!exec("COMMIT"))
                return fail(error);
        }
        return true;
    }

  private:
    // Keeps the connection's error as the latest failure's reason; false.
    bool noteFailure(sqlite3* connection) {
        noteError(sqlite3_errmsg(connection));
        return false;
    }
    bool exec(const char* sql) {
        return sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    // Hands the reason to the caller's string, which may be null, whereas noteFailure() passes it
    // to noteError().
    bool fail(std::string* error) {
        if (error)
            *error = sqlite3_errmsg(db_);
        return false;
    }
    // The caller holds mutex_. max() over an empty table is NULL, which coalesce turns into 0, so
    // a new file gets every step.
    int versionLocked() {
        Statement st(db_, "SELECT coalesce(max(version), 0) FROM schema_steps");
        return st.step() == SQLITE_ROW ? static_cast<int>(st.number(0)) : 0;
    }
    // Runs a query of kCardColumns with the parameters bind() gives it.
    std::optional<std::vector<StoredCard>> cards(const std::string& sql,
                                                 const std::function<void(Statement&)>& bind) {
        std::lock_guard lock(readerMutex_);
        Statement st(reader_, sql);
        if (!st.ok()) {
            noteFailure(reader_);
            return std::nullopt;
        }
        // Runs with readerMutex_ held, so the callback must do no more than bind and must not call
        // back into the reading methods.
        bind(st);
        std::vector<StoredCard> out;
        int rc;
        while ((rc = st.step()) == SQLITE_ROW)
            out.push_back(
                {st.number(0), st.text(1), st.text(2), st.text(4), st.text(3), st.text(5)});
        // A list cut short by an error is not returned, as the caller could not tell it from a
        // complete one.
        if (rc != SQLITE_DONE) {
            noteFailure(reader_);
            return std::nullopt;
        }
        return out;
    }

    // done and ok are guarded by queueMutex_, and ok means something once done is set.
    struct Pending {
        IncomingCard card;
        bool done = false;
        bool ok = false;
    };

    // Called without queueMutex_ and by one thread at a time, thanks to committing_. mutex_ is
    // still needed, since the roster and the sessions use the same connection.
    bool commitBatch(const std::vector<std::shared_ptr<Pending>>& batch) {
        std::lock_guard lock(mutex_);
        if (!exec("BEGIN IMMEDIATE"))
            return noteFailure(db_);
        for (const auto& p : batch) {
            const IncomingCard& card = p->card;
            // Neither seq nor received is given, so the table has to fill them in.
            Statement st(db_,
                         "INSERT INTO report_cards (learner_id, grade, report_values, sender)"
                         " VALUES (?1, ?2, ?3, ?4)");
            if (st.bind(card.learnerId)
                    .bind(card.grade)
                    .bind(card.values)
                    .bind(card.sender)
                    .step() != SQLITE_DONE) {
                noteFailure(db_);
                // The batch stands or falls together: if the third of five cards fails, all five
                // callers get false and none of the five is stored.
                exec("ROLLBACK");
                return false;
            }
        }
        if (exec("COMMIT")) {
            // Counted after the commit, so failed batches do not enter the figure.
            commits_.add(batch.size());
            return true;
        }
        noteFailure(db_);
        exec("ROLLBACK");
        return false;
    }

    std::mutex mutex_;  // the connection that writes
    sqlite3* db_;
    std::mutex readerMutex_;  // the connection that reads cards and the roster
    // Null until setReader(); migrate() runs before that and uses db_ alone.
    sqlite3* reader_ = nullptr;
    std::mutex queueMutex_;  // the cards waiting for a commit
    std::condition_variable committed_;
    std::vector<std::shared_ptr<Pending>> queue_;
    // True while a thread is in commitBatch(); guarded by queueMutex_.
    bool committing_ = false;
};

// The first column of the first row, or -1 when the query fails or gives no row.
std::int64_t pragmaNumber(sqlite3* db, const char* sql) {
    Statement st(db, sql);
    return st.step() == SQLITE_ROW ? st.number(0) : -1;
}

// Why the file must be left alone, or "" when it carries the service's mark or is empty (then
// marked). A file without the mark that holds anything at all is never written to, even one
// whose tables look like the service's: a name is no proof of whose file it is.
std::string claimFile(sqlite3* db) {
    const std::int64_t id = pragmaNumber(db, "PRAGMA application_id");
    if (id < 0)
        return sqlite3_errmsg(db);
    if (id == kApplicationId)
        return "";
    // 0 is what SQLite reports for a file nobody has marked, a new one included, so it goes on to
    // the check for contents.
    if (id != 0) {
        char hex[24];
        std::snprintf(hex, sizeof hex, "0x%08llx", static_cast<unsigned long long>(id));
        return std::string("belongs to another program (application_id ") + hex + ")";
    }
    // sqlite_master also lists indexes, views and triggers, so a file holding any of these counts
    // as not empty too.
    Statement tables(db, "SELECT name FROM sqlite_master ORDER BY name");
    std::string held;
    while (tables.step() == SQLITE_ROW)
        held += (held.empty() ? "" : ", ") + tables.text(0);
    if (!held.empty())
        return "is not marked as a report database and is not empty (it holds " + held +
               "); if it is one, mark it with sqlite3 FILE 'PRAGMA application_id = " +
               std::to_string(kApplicationId) + "'";
    const std::string mark = "PRAGMA application_id = " + std::to_string(kApplicationId);
    if (sqlite3_exec(db, mark.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK)
        return sqlite3_errmsg(db);
    return "";
}

}  // namespace

// The order matters: the file is claimed first, because the journal mode and the schema steps
// write to it, and the reader comes last, when the tables exist.
std::unique_ptr<ReportDatabase> openSqliteDatabase(const std::string& path, std::string* error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        if (error)
            *error = "cannot open " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
        // SQLite usually hands out a connection even when opening fails, and it has to be closed;
        // it is null when memory ran out.
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 5 seconds for another connection's lock before giving up with SQLITE_BUSY. Set
    // before claimFile() so that its queries wait too.
    sqlite3_busy_timeout(db, 5000);
    if (const std::string why = claimFile(db); !why.empty()) {
        if (error)
            *error = path + " " + why + "; give the report service a file of its own";
        sqlite3_close(db);
        return nullptr;
    }
    // The file remembers write-ahead logging, but synchronous belongs to the connection and must
    // be set at each opening.
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL", nullptr, nullptr,
                 nullptr);
    // From here on database owns db, so the later error returns do not close it themselves.
    auto database = std::make_unique<SqliteDatabase>(db);
    std::string why;
    if (!database->migrate(&why)) {
        if (error)
            *error = path + ": cannot bring the schema up to date: " + why;
        return nullptr;
    }
    sqlite3* reader = nullptr;
    if (sqlite3_open_v2(path.c_str(), &reader, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        if (error)
            *error = "cannot open " + path +
                     " to read: " + (reader ? sqlite3_errmsg(reader) : "out of memory");
        sqlite3_close(reader);
        return nullptr;
    }
    sqlite3_busy_timeout(reader, 5000);
    // Hands over the reader as well; the destructor closes both.
    database->setReader(reader);
    return database;
}

}  // namespace miraty::reportserver
