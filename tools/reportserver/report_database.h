#pragma once
// Where the report service keeps the report cards it received and the teachers' sessions:
// an SQLite file, or a PostgreSQL database that several service processes may share.
//
//   auto db = openReportDatabase("reports.sqlite", &error);          // SQLite file
//   auto db = openReportDatabase("postgresql://u@host/db", &error);  // PostgreSQL (libpq)
//
// Opening creates the schema or brings it up to date, one numbered step per transaction.
// Every statement is prepared with bound parameters. All calls are safe from several threads.
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace miraty::reportserver {

// A report card as a pupil's app posted it, already checked.
struct IncomingCard {
    std::string learnerId;  // id1
    std::string values;     // kar1: 71 whole numbers 0 to 4 joined by ","
    std::string grade;      // grade1
    std::string sender;     // the address the post came from
};

struct StoredCard {
    std::int64_t seq = 0;  // order of arrival
    std::string learnerId;
    std::string received;  // "YYYY-MM-DD HH:MM:SS", UTC, the database's clock
    std::string values;
    std::string grade;
    std::string sender;
};

// A learner of the class roster (loaded by the admin with --load-roster).
struct RosterEntry {
    std::string learnerId;
    std::string name;
    std::string className;
};

// One learner on the overview: on the roster, or known by the cards they sent, or both.
struct OverviewRow {
    RosterEntry learner;               // name and class empty when not on the roster
    std::optional<StoredCard> latest;  // the newest card, when one came
};

// Which learners the overview shows, in which order, and which page of them.
struct OverviewQuery {
    std::string className;  // only this class; "" for all
    std::string search;     // part of the id (any case) or of the name; "" for all
    int sortColumn = 0;     // a column of overviewSortKeys()
    bool descending = false;
    std::int64_t offset = 0;
    int limit = 50;
};

struct OverviewResult {
    std::int64_t total = 0;            // learners the query matches, on all pages
    std::vector<OverviewRow> rows;     // the requested page of them
    std::vector<std::string> classes;  // every class of the roster, for the filter
};

// The overview's sort keys, the names its links use: "id", "name", "class", "received", then
// "s1", "s2", ... for the subjects' means (lessons done only), in the report card's order.
const std::vector<std::string>& overviewSortKeys();

// A page of one learner's cards, newest page first and oldest first within it.
struct HistoryResult {
    RosterEntry learner;     // name and class empty when not on the roster
    std::int64_t total = 0;  // the learner's cards, on all pages
    std::vector<StoredCard> cards;
};

// Commits counted by the number of cards each stored.
class CommitTally {
  public:
    void add(std::size_t cards);
    // Element k: the commits that stored k cards.
    std::vector<std::int64_t> bySize() const;

  private:
    mutable std::mutex mutex_;
    std::vector<std::int64_t> counts_;
};

class ReportDatabase {
  public:
    virtual ~ReportDatabase() = default;

    // Stores one card; false when it was not written.
    virtual bool add(const IncomingCard& card) = 0;
    // The learners the query matches, with their newest cards.
    virtual std::optional<OverviewResult> overview(const OverviewQuery& query) = 0;
    // The cards of one learner: skipping the newest offset, the next limit, oldest first.
    virtual std::optional<HistoryResult> history(const std::string& learnerId, std::int64_t offset,
                                                 int limit) = 0;
    // Replaces the whole roster in one transaction; false with a reason in *error.
    virtual bool replaceRoster(const std::vector<RosterEntry>& roster, std::string* error) = 0;
    // At most limit cards with seq greater than after, in seq order (for exports in pieces).
    virtual std::optional<std::vector<StoredCard>> cardsAfter(std::int64_t after, int limit) = 0;

    // Teachers' sessions, by the SHA-256 of their token; times in seconds since 1970.
    virtual bool addSession(const std::string& tokenHash, std::int64_t expires) = 0;
    virtual bool sessionValid(const std::string& tokenHash, std::int64_t now) = 0;
    virtual void removeSession(const std::string& tokenHash) = 0;
    // Ends every teacher's session (a password was withdrawn).
    virtual void removeAllSessions() = 0;

    // The schema step the database is at.
    virtual int schemaVersion() = 0;

    // How the cards stored since opening were committed (for the load benchmark, whose
    // reference commits the same way).
    std::vector<std::int64_t> commitsBySize() const { return commits_.bySize(); }

    // Why the latest call that failed (on any thread) failed, as the database said it.
    std::string lastError() const;

  protected:
    void noteError(const std::string& reason);
    CommitTally commits_;

  private:
    mutable std::mutex errorMutex_;
    std::string lastError_;
};

// True when address names a PostgreSQL database ("postgresql://" or "postgres://").
bool isPostgresAddress(const std::string& address);

// Opens the database named by address (file path or PostgreSQL connection string); nullptr with
// a reason in *error (never containing a password) when it cannot be used.
std::unique_ptr<ReportDatabase> openReportDatabase(const std::string& address, std::string* error);

}  // namespace miraty::reportserver
