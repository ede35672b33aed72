// The report cards in PostgreSQL through libpq: a small pool of connections, each with the
// service's statements prepared once. Several service processes may share the database; the
// schema steps are taken under an advisory lock, so they run once whoever starts first.
#include <libpq-fe.h>

#include <condition_variable>
#include <functional>
#include <mutex>

#include "overview_sql.h"
#include "report_database.h"
#include "schema_steps.h"
#include "shown_text.h"

namespace miraty::reportserver {
namespace {

// The most connections this process holds at once, idle and lent together. With 16 calls running,
// a 17th waits in borrow() until one comes back.
constexpr int kPoolSize = 16;
// Any fixed number: the key of the advisory lock that the schema steps run under.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(727001)";
// The order matters: cardsOf() reads these columns by number, 0 for seq to 5 for sender. A column
// added or moved here must be moved there too.
constexpr const char* kCardColumns =
    "seq, learner_id, to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS'), grade,"
    " report_values, sender";

// The time expression is the one in kCardColumns, so an overview shows a card's arrival in the
// same form as the history does. The "C" collation compares bytes, which keeps the order
// independent of the database's locale.
constexpr SqlDialect kDialect{'$', "to_char(received AT TIME ZONE 'UTC', 'YYYY-MM-DD HH24:MI:SS')",
                              " COLLATE \"C\""};

struct Prepared {
    const char* name;
    std::string sql;
};

// Built on first use and shared by all connections; prepare() sends the whole list to each of
// them, and run() then refers to an entry by name. "history" sorts twice: the inner query picks
// the page counting from the newest card, the outer one turns it oldest first. With seq 1 to 5,
// limit 2 and offset 2, the inner query yields 3, 2 and the caller gets 2, 3.
const std::vector<Prepared>& statements() {
    static const std::vector<Prepared> list = {
        {"add",
         "INSERT INTO report_cards (learner_id, grade, report_values, sender)"
         " VALUES ($1, $2, $3, $4)"},
        {"history", std::string("SELECT * FROM (SELECT ") + kCardColumns +
                        " FROM report_cards WHERE learner_id = $1 ORDER BY seq DESC"
                        " LIMIT $2 OFFSET $3) h ORDER BY seq"},
        {"history_count", "SELECT count(*) FROM report_cards WHERE learner_id = $1"},
        {"roster_entry", "SELECT name, class_name FROM roster WHERE learner_id = $1"},
        {"overview_count", overviewCountSql(kDialect)},
        {"classes",
         "SELECT class_name FROM roster GROUP BY class_name ORDER BY class_name COLLATE \"C\""},
        {"clear_roster", "DELETE FROM roster"},
        {"add_roster", "INSERT INTO roster (learner_id, name, class_name) VALUES ($1, $2, $3)"},
        {"after", std::string("SELECT ") + kCardColumns +
                      " FROM report_cards WHERE seq > $1 ORDER BY seq LIMIT $2"},
        {"purge_sessions", "DELETE FROM teacher_sessions WHERE expires <= $1"},
        {"add_session", "INSERT INTO teacher_sessions (token_hash, expires) VALUES ($1, $2)"},
        {"session", "SELECT 1 FROM teacher_sessions WHERE token_hash = $1 AND expires > $2"},
        {"remove_session", "DELETE FROM teacher_sessions WHERE token_hash = $1"},
        {"remove_sessions", "DELETE FROM teacher_sessions"},
        {"version", "SELECT coalesce(max(version), 0) FROM schema_steps"},
    };
    return list;
}

// One query result, cleared when it goes out of scope.
class Result {
  public:
    // Takes ownership of r, which may be null: libpq then reports a fatal error as its status, so
    // ok() is false, and PQclear does nothing.
    explicit Result(PGresult* r) : r_(r) {}
    ~Result() { PQclear(r_); }
    // A copy would clear the same PGresult twice. Functions can still return a Result by value,
    // because it is built directly in the caller's place.
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    bool ok() const {
        const ExecStatusType s = PQresultStatus(r_);
        // Commands without rows (INSERT, BEGIN) end in the first status, queries in the second,
        // even when they find no rows. Callers that need a row check rows() as well.
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }
    int rows() const { return PQntuples(r_); }
    // Copies the value, so it outlives the result. Row and column must exist. SQL NULL also reads
    // as "", so where the difference matters null() has to be asked first.
    std::string text(int row, int column) const { return PQgetvalue(r_, row, column); }
    bool null(int row, int column) const { return PQgetisnull(r_, row, column) == 1; }
    std::string error() const { return r_ ? PQresultErrorMessage(r_) : "no result"; }

  private:
    PGresult* r_;
};

// The pointers lead into params, which must stay alive and unchanged until libpq has taken the
// call. No entry is ever null, so SQL NULL cannot be passed this way.
std::vector<const char*> valuesOf(const std::vector<std::string>& params) {
    std::vector<const char*> values;
    for (const std::string& p : params)
        values.push_back(p.c_str());
    return values;
}

// Works only on a connection that prepare() has been through, since the name is looked up in that
// connection's session. Parameters and results travel as text; the server converts them to the
// types the statement needs.
Result run(PGconn* conn, const char* name, const std::vector<std::string>& params) {
    const std::vector<const char*> values = valuesOf(params);
    return Result(PQexecPrepared(conn, name, static_cast<int>(values.size()), values.data(),
                                 nullptr, nullptr, 0));
}

// A statement of its own (not prepared), its parameters bound all the same.
Result runOnce(PGconn* conn, const std::string& sql, const std::vector<std::string>& params) {
    const std::vector<const char*> values = valuesOf(params);
    return Result(PQexecParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                               values.data(), nullptr, nullptr, 0));
}

// PQexec accepts several commands in one string, which a prepared statement does not, but binds no
// parameters. It is therefore for fixed text only: transaction commands, the lock and the schema
// steps.
bool exec(PGconn* conn, const char* sql) {
    return Result(PQexec(conn, sql)).ok();
}

// Expects the columns of kCardColumns. StoredCard has the values before the grade while the query
// has them the other way round, hence column 4 before column 3.
std::vector<StoredCard> cardsOf(const Result& r) {
    std::vector<StoredCard> out;
    for (int i = 0; i < r.rows(); ++i)
        out.push_back({std::stoll(r.text(i, 0)), r.text(i, 1), r.text(i, 2), r.text(i, 4),
                       r.text(i, 3), r.text(i, 5)});
    return out;
}

// The first line of libpq's message: it names the host and the failure, never the password.
std::string firstLine(const char* message) {
    std::string text = message ? message : "";
    return text.substr(0, text.find('\n'));
}

// Each public call passes its SQL as a function to withConnection(), which lends it one connection
// for its whole length, so a transaction stays on one session. mutex_ guards only the pool's
// bookkeeping and is not held while a statement runs.
class PostgresDatabase : public ReportDatabase {
  public:
    explicit PostgresDatabase(std::string address) : address_(std::move(address)) {}
    // Closes the idle connections only, so every call must have returned, and given its connection
    // back, before the object is destroyed.
    ~PostgresDatabase() override {
        for (PGconn* c : idle_)
            PQfinish(c);
    }

    // Connects the first connection, applies the schema steps and prepares the statements.
    bool start(std::string* error) {
        PGconn* conn = connect(error);
        if (!conn)
            return false;
        // The schema comes first: PostgreSQL checks table and column names when a statement is
        // prepared, so on an empty database prepare() would fail before migrate() has made the
        // tables.
        if (!migrate(conn, error) || !prepare(conn, error)) {
            PQfinish(conn);
            return false;
        }
        idle_.push_back(conn);
        // No lock is needed here, as the object is not handed to other threads until start() has
        // succeeded.
        opened_ = 1;
        return true;
    }

    bool add(const IncomingCard& card) override {
        // Not repeated on a broken connection: the lost answer may belong to a stored row.
        const bool stored = withConnection(
            [&](PGconn* c) {
                // The parameters follow the statement's $1 to $4, not the field order of
                // IncomingCard. The statement leaves out seq and received, so the table fills them
                // in.
                return run(c, "add", {card.learnerId, card.grade, card.values, card.sender}).ok();
            },
            false);
        // An INSERT outside a transaction commits by itself, so each stored card counts as one
        // commit of size 1.
        if (stored)
            commits_.add(1);
        return stored;
    }
    // PostgreSQL holds only valid UTF-8 (and refuses other parameters), so a class, search or
    // id that is not matches nothing.
    std::optional<OverviewResult> overview(const OverviewQuery& query) override {
        // Checked beforehand because the server would answer such a parameter with an error, and
        // the caller would take "no match" for a failed database.
        const bool matchable = validUtf8(query.className) && validUtf8(query.search);
        const std::vector<std::string> filter = {query.className, likePattern(query.search)};
        std::optional<OverviewResult> result;
        withConnection([&](PGconn* c) {
            const Result classes = run(c, "classes", {});
            if (!classes.ok())
                return false;
            // Starts from an empty result each time, since withConnection() may run this function
            // a second time after a broken connection; classes from the first run must not remain.
            result.emplace();
            for (int i = 0; i < classes.rows(); ++i)
                result->classes.push_back(classes.text(i, 0));
            // The class list is already filled in, so the page can still show its filter, with a
            // total of 0 and no rows.
            if (!matchable)
                return true;
            // The text of this statement depends on the query, so it is not among the prepared
            // ones. Its parameters are the class, the search pattern, the limit and the offset, in
            // that order.
            const Result page = runOnce(
                c, overviewPageSql(kDialect, query),
                {filter[0], filter[1], std::to_string(query.limit), std::to_string(query.offset)});
            if (!page.ok()) {
                result.reset();
                return false;
            }
            for (int i = 0; i < page.rows(); ++i) {
                OverviewRow row{{page.text(i, 0), page.text(i, 1), page.text(i, 2)}, std::nullopt};
                // Column 3 is the card's seq; it is NULL for a learner on the roster who has sent
                // no card, and latest then stays empty.
                if (!page.null(i, 3))
                    row.latest = StoredCard{std::stoll(page.text(i, 3)),
                                            page.text(i, 0),
                                            page.text(i, 4),
                                            page.text(i, 6),
                                            page.text(i, 5),
                                            page.text(i, 7)};
                result->total = std::stoll(page.text(i, 8));
                result->rows.push_back(std::move(row));
            }
            // The total comes along with the rows, so an empty page brings none and it is counted
            // separately. For example, with 120 matches, a limit of 50 and an offset of 150 there
            // are no rows, yet the total must still be 120.
            if (page.rows() == 0) {
                const Result count = run(c, "overview_count", filter);
                if (!count.ok() || count.rows() != 1) {
                    result.reset();
                    return false;
                }
                result->total = std::stoll(count.text(0, 0));
            }
            return true;
        });
        return result;
    }
    std::optional<HistoryResult> history(const std::string& learnerId, std::int64_t offset,
                                         int limit) override {
        // An empty history, not nullopt, which is kept for a database that failed.
        if (!validUtf8(learnerId))
            return HistoryResult{{learnerId, "", ""}, 0, {}};
        std::optional<HistoryResult> result;
        withConnection([&](PGconn* c) {
            const Result count = run(c, "history_count", {learnerId});
            const Result page =
                run(c, "history", {learnerId, std::to_string(limit), std::to_string(offset)});
            const Result entry = run(c, "roster_entry", {learnerId});
            // A missing roster entry is no failure: the learner may be known by cards alone, and
            // name and class then stay empty.
            if (!count.ok() || !page.ok() || !entry.ok() || count.rows() != 1)
                return false;
            result =
                HistoryResult{{learnerId, "", ""}, std::stoll(count.text(0, 0)), cardsOf(page)};
            if (entry.rows() == 1)
                result->learner = {learnerId, entry.text(0, 0), entry.text(0, 1)};
            return true;
        });
        return result;
    }
    bool replaceRoster(const std::vector<RosterEntry>& roster, std::string* error) override {
        std::string why;
        const bool ok = withConnection(
            [&](PGconn* c) {
                // One transaction, so other connections see the old roster until the COMMIT and
                // never a half-filled one. The first failure sets done to false and ends the loop.
                bool done = exec(c, "BEGIN") && run(c, "clear_roster", {}).ok();
                for (std::size_t i = 0; done && i < roster.size(); ++i)
                    done = run(c, "add_roster",
                               {roster[i].learnerId, roster[i].name, roster[i].className})
                               .ok();
                // COMMIT is sent only when every insert worked. PostgreSQL answers a COMMIT in a
                // failed transaction with a rollback, but without an error, and exec() would take
                // that for success.
                done = done && exec(c, "COMMIT");
                if (!done) {
                    // Read before the ROLLBACK, because the next command on the connection
                    // overwrites its message.
                    why = firstLine(PQerrorMessage(c));
                    // Without this the connection would go back to the pool inside the failed
                    // transaction, where the server refuses further statements.
                    exec(c, "ROLLBACK");
                }
                return done;
            },
            false);
        // why is still empty when no connection could be borrowed, as the function above then
        // never ran.
        if (!ok && error)
            *error = why.empty() ? "the database is not reachable" : why;
        return ok;
    }
    std::optional<std::vector<StoredCard>> cardsAfter(std::int64_t after, int limit) override {
        // The caller passes the last seq it received as the next after, so cards that arrive in
        // between are added at the end and do not shift the pieces.
        return query("after", {std::to_string(after), std::to_string(limit)});
    }
    bool addSession(const std::string& tokenHash, std::int64_t expires) override {
        return withConnection([&](PGconn* c) {
            // Clears out old sessions on the way; its result is ignored, so a failed purge does
            // not by itself refuse the login. With expires at 100000, sessions that ended at
            // 100000 - 86400 = 13600 or before are deleted.
            run(c, "purge_sessions", {std::to_string(expires - kLongestSession)});
            return run(c, "add_session", {tokenHash, std::to_string(expires)}).ok();
        });
    }
    bool sessionValid(const std::string& tokenHash, std::int64_t now) override {
        return withConnection([&](PGconn* c) {
            const Result r = run(c, "session", {tokenHash, std::to_string(now)});
            // False for an unknown token, an expired one and a failed query alike. A session is
            // already over in the second its expires names, as the statement asks for expires >
            // now.
            return r.ok() && r.rows() == 1;
        });
    }
    void removeSession(const std::string& tokenHash) override {
        withConnection([&](PGconn* c) { return run(c, "remove_session", {tokenHash}).ok(); });
    }
    void removeAllSessions() override {
        withConnection([&](PGconn* c) { return run(c, "remove_sessions", {}).ok(); });
    }
    int schemaVersion() override {
        int version = 0;
        withConnection([&](PGconn* c) {
            const Result r = run(c, "version", {});
            // 0 stands both for a database without any step and for a version that could not be
            // read.
            version = r.ok() && r.rows() == 1 ? std::stoi(r.text(0, 0)) : 0;
            return r.ok();
        });
        return version;
    }

  private:
    // Sessions expire at most this long after they start, so older ones can go.
    static constexpr std::int64_t kLongestSession = 24 * 3600;

    // Returns a connection the caller owns, or null with the reason. PQconnectdb gives back an
    // object even when it fails, so that one must be finished too, after its message has been
    // copied.
    PGconn* connect(std::string* error) {
        PGconn* conn = PQconnectdb(address_.c_str());
        if (PQstatus(conn) != CONNECTION_OK) {
            if (error)
                *error = "cannot connect to PostgreSQL: " + firstLine(PQerrorMessage(conn));
            PQfinish(conn);
            return nullptr;
        }
        // The server's notices ("already exists, skipping") are not for the operator.
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        return conn;
    }

    // Prepared statements belong to one session on the server, so this runs for each new
    // connection and again after each PQreset. It stops at the first statement refused.
    bool prepare(PGconn* conn, std::string* error) {
        for (const Prepared& p : statements()) {
            const Result r(PQprepare(conn, p.name, p.sql.c_str(), 0, nullptr));
            if (!r.ok()) {
                if (error)
                    *error = std::string("cannot prepare ") + p.name + ": " +
                             firstLine(r.error().c_str());
                return false;
            }
        }
        return true;
    }

    static bool migrate(PGconn* conn, std::string* error) {
        // The reason arrives as a string of its own, copied before the ROLLBACK here replaces the
        // connection's message.
        auto fail = [&](const std::string& why) {
            exec(conn, "ROLLBACK");
            if (error)
                *error = "cannot bring the schema up to date: " + why;
            return false;
        };
        // The steps must stand in ascending order: the version is the highest one recorded, so a
        // lower step that came later would be skipped.
        for (const SchemaStep& step : kSchemaSteps) {
            // The lock comes before the CREATE TABLE, since two sessions creating the same table
            // at once can collide despite IF NOT EXISTS. It is tied to the transaction, so COMMIT
            // or ROLLBACK releases it.
            if (!exec(conn, "BEGIN") || !exec(conn, kMigrationLock) ||
                !exec(conn,
                      "CREATE TABLE IF NOT EXISTS schema_steps (version integer PRIMARY KEY,"
                      " applied timestamptz NOT NULL DEFAULT now())"))
                return fail(firstLine(PQerrorMessage(conn)));
            // Read again in each round, under the lock. If two processes start on an empty
            // database, the second waits for the lock, then reads version 1 and passes over step
            // 1.
            const Result v(PQexec(conn, "SELECT coalesce(max(version), 0) FROM schema_steps"));
            if (!v.ok())
                return fail(firstLine(v.error().c_str()));
            const int version = std::stoi(v.text(0, 0));
            if (version > kSchemaVersion)
                return fail("made by a newer report service (schema step " +
                            std::to_string(version) + ")");
            if (version < step.version) {
                const std::string number = std::to_string(step.version);
                const char* values[] = {number.c_str()};
                // The step and its record share a transaction, so a step that fails leaves no
                // record and is tried again at the next start.
                const Result recorded(PQexecParams(conn,
                                                   "INSERT INTO schema_steps (version) VALUES ($1)",
                                                   1, nullptr, values, nullptr, nullptr, 0));
                if (!exec(conn, step.postgres) || !recorded.ok())
                    return fail(firstLine(PQerrorMessage(conn)));
            }
            if (!exec(conn, "COMMIT"))
                return fail(firstLine(PQerrorMessage(conn)));
        }
        return true;
    }

    std::optional<std::vector<StoredCard>> query(const char* name,
                                                 const std::vector<std::string>& params) {
        std::optional<std::vector<StoredCard>> cards;
        withConnection([&](PGconn* c) {
            const Result r = run(c, name, params);
            if (r.ok())
                cards = cardsOf(r);
            return r.ok();
        });
        return cards;
    }

    // Runs work on a pooled connection. A connection found broken (the server restarted, a
    // balancer dropped it) is made again, and work that may safely run twice runs once more.
    bool withConnection(const std::function<bool(PGconn*)>& work, bool repeatable = true) {
        PGconn* conn = borrow();
        if (!conn)
            return false;
        bool ok = work(conn);
        // An SQL error on a working connection is final; only a lost connection is worth another
        // try.
        if (!ok && PQstatus(conn) != CONNECTION_OK) {
            PQreset(conn);
            // The reset starts a new session, which knows none of the prepared statements.
            const bool usable = PQstatus(conn) == CONNECTION_OK && prepare(conn, nullptr);
            // Work that is not repeatable reports failure even though the connection is mended;
            // the next call then finds it ready for use.
            ok = usable && repeatable && work(conn);
        }
        // The message is taken before the connection is given back, as another thread may use it
        // from then on.
        if (!ok)
            noteError(firstLine(PQerrorMessage(conn)));
        giveBack(conn);
        return ok;
    }

    PGconn* borrow() {
        std::unique_lock lock(mutex_);
        // An idle connection is preferred; a new one is opened only when none is idle and there is
        // room for it.
        available_.wait(lock, [&] { return !idle_.empty() || opened_ < kPoolSize; });
        if (!idle_.empty()) {
            PGconn* conn = idle_.back();
            idle_.pop_back();
            return conn;
        }
        // The place is counted before the lock is released, so threads connecting at the same time
        // cannot together exceed kPoolSize. Connecting may take long, and meanwhile others can
        // borrow and give back.
        ++opened_;
        lock.unlock();
        std::string why;
        PGconn* conn = connect(&why);
        if (!conn)
            noteError(why);
        if (conn && !prepare(conn, nullptr)) {
            PQfinish(conn);
            conn = nullptr;
        }
        if (!conn) {
            lock.lock();
            // Gives the reserved place up again and wakes one waiter, which may now try to connect
            // itself. Without this, failed attempts would use up the pool for good.
            --opened_;
            available_.notify_one();
        }
        return conn;
    }

    void giveBack(PGconn* conn) {
        std::lock_guard lock(mutex_);
        idle_.push_back(conn);
        available_.notify_one();
    }

    std::string address_;
    std::mutex mutex_;
    std::condition_variable available_;
    // Connections nobody is using, taken from and returned to the back; guarded by mutex_.
    std::vector<PGconn*> idle_;
    // Connections idle, lent or just being made; guarded by mutex_ and at most kPoolSize.
    int opened_ = 0;
};

}  // namespace

std::unique_ptr<ReportDatabase> openPostgresDatabase(const std::string& address,
                                                     std::string* error) {
    auto database = std::make_unique<PostgresDatabase>(address);
    // On failure start() has already closed its connection, so dropping the object is all that is
    // left to do.
    if (!database->start(error))
        return nullptr;
    return database;
}

}  // namespace miraty::reportserver
