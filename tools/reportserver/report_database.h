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

// Learners with their latest cards shown on one overview page at most.
constexpr int kMaxLearnersShown = 5000;
// Cards of one learner's history.
constexpr int kMaxHistory = 24;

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
    // The newest card of every learner (at most kMaxLearnersShown), by learner id.
    virtual std::optional<std::vector<StoredCard>> latestCards() = 0;
    // The newest kMaxHistory cards of one learner, oldest first.
    virtual std::optional<std::vector<StoredCard>> history(const std::string& learnerId) = 0;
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

  protected:
    CommitTally commits_;
};

// True when address names a PostgreSQL database ("postgresql://" or "postgres://").
bool isPostgresAddress(const std::string& address);

// Opens the database named by address (file path or PostgreSQL connection string); nullptr with
// a reason in *error (never containing a password) when it cannot be used.
std::unique_ptr<ReportDatabase> openReportDatabase(const std::string& address, std::string* error);

}  // namespace miraty::reportserver
