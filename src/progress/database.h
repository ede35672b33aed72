#pragma once
// The local database: the working copy "db/brimo.idf" in app-private storage, copied from the
// install directory's template when missing, set aside when broken and kept at the app's schema
// version (working_copy.h). Synchronous; every statement is prepared with bound
// parameters, and every connection waits a few seconds for another's lock (connection.h).
// Failures end as the diagnostic line of errorHandler (then SQLite's own reason) and leave
// state unchanged, except a score: one that cannot be written is kept in memory, shown as the
// test's score and written again at the next score, the next initdb (every main menu) and when
// the database is closed at the end of the run.
#include <ctime>
#include <map>
#include <optional>
#include <string>
#include <vector>

struct sqlite3;

namespace miraty::progress {

// "The star was not saved!", for the Persian display font: what the learner sees when a score
// kept after a failed write fails to be written again too.
inline constexpr const char* kScoreNotSavedMessage =
    "!\uFEAA\uFEB7\u00BA \uFEE9o\u00C3i\uFEAB \uFEE9nITw";

// What became of a score.
enum class ScoreWrite {
    Stored,    // in the database, with every score kept before it
    Kept,      // not written now; kept in memory and written again later
    NotSaved,  // a score kept earlier failed to be written again too (it stays kept)
};

class Database {
  public:
    // templatePath and workingPath are absolute file paths.
    Database(std::string templatePath, std::string workingPath);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    // Ensures the working copy (the first call that could check it also checks it), (re)opens
    // it, then readScore() and readUser(), then writes the scores kept after failed writes.
    void initdb();
    // Loads one score per test id (the most recently inserted row wins; a kept score is newer
    // than every stored one).
    void readScore();
    // Sets the learner id from the first USERS row, if any.
    void readUser();
    // Inserts one TESTS row: test id, learner id (or "null"), score, start-up date text, after
    // the scores kept earlier (which go first, in their order).
    ScoreWrite WriteScore(const std::string& testId, const std::string& score);
    // Writes the kept scores in their order; true when none is left.
    bool writeKeptScores();
    // How many scores are kept in memory, waiting to be written.
    std::size_t keptScores() const { return kept_.size(); }
    // The first USERS row's banner, or "default.jpg" when USERS has no row.
    std::string bannerName();

    // Score variable of a test id (the variable named test id + "v"); nullopt when unset.
    std::optional<std::string> score(const std::string& testId) const;
    const std::map<std::string, std::string>& scores() const { return scores_; }
    // The learner id, or nullopt while no USERS row has been read.
    const std::optional<std::string>& learnerId() const { return learner_; }
    // The learner id as the upload and new rows carry it: "null" when unknown.
    std::string learnerIdText() const { return learner_.value_or("null"); }

    // The start-up date text written into new rows ("Thu Dec 31 03:54:25 GMT+0000 2026").
    void setDateText(std::string text) { date_ = std::move(text); }
    const std::string& dateText() const { return date_; }

  private:
    struct KeptRow {
        std::string testId, learnerId, score, date;
    };
    // Runs on a newly opened connection: readScore(), then readUser().
    void connOpenHandler();
    void errorHandler();
    bool insert(const KeptRow& row);
    bool openWorkingCopy();
    void readStoredScores();
    std::string template_, working_;
    sqlite3* conn_ = nullptr;
    std::map<std::string, std::string> scores_;
    std::optional<std::string> learner_;
    std::string date_;
    bool checked_ = false;
    std::vector<KeptRow> kept_;
};

// The runtime's default text form of a local date and time, as score rows carry it.
std::string dateText(std::time_t when);

}  // namespace miraty::progress
