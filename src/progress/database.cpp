#include "progress/database.h"

#include <sqlite3.h>

#include <array>
#include <cstdio>
#include <optional>

#include "platform/files.h"
#include "platform/trace.h"
#include "progress/connection.h"
#include "progress/working_copy.h"

namespace miraty::progress {
namespace {

using platform::Files;

constexpr const char* kTag = "progress";
constexpr const char* kErrorLine = "An error occured while executing the statement.";
constexpr const char* kDefaultBanner = "default.jpg";

// One prepared statement, finalized when it goes out of scope.
class Statement {
  public:
    Statement(sqlite3* conn, const char* sql) {
        if (conn == nullptr || sqlite3_prepare_v2(conn, sql, -1, &stmt_, nullptr) != SQLITE_OK) {
            sqlite3_finalize(stmt_);
            stmt_ = nullptr;
        }
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool ready() const { return stmt_ != nullptr; }
    bool bindText(int index, const std::string& text) {
        return sqlite3_bind_text(stmt_, index, text.c_str(), static_cast<int>(text.size()),
                                 SQLITE_TRANSIENT) == SQLITE_OK;
    }
    int step() { return sqlite3_step(stmt_); }
    // The column as text; nullopt for NULL.
    std::optional<std::string> text(int column) {
        const unsigned char* value = sqlite3_column_text(stmt_, column);
        if (value == nullptr)
            return std::nullopt;
        return std::string(reinterpret_cast<const char*>(value),
                           static_cast<std::size_t>(sqlite3_column_bytes(stmt_, column)));
    }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

// The first row's first column of a one-column query; nullopt when there is no row or the
// statement failed (failed reports false).
std::optional<std::string> firstValue(sqlite3* conn, const char* sql, bool& failed) {
    Statement st(conn, sql);
    failed = !st.ready();
    if (failed)
        return std::nullopt;
    const int rc = st.step();
    if (rc == SQLITE_ROW)
        return st.text(0);
    failed = rc != SQLITE_DONE;
    return std::nullopt;
}

}  // namespace

Database::Database(std::string templatePath, std::string workingPath)
    : template_(std::move(templatePath)),
      working_(std::move(workingPath)),
      date_(progress::dateText(std::time(nullptr))) {}

Database::~Database() {
    // The end of the run: the last chance for a kept score.
    if (!kept_.empty() && conn_ == nullptr && Files::exists(working_))
        openWorkingCopy();
    if (!writeKeptScores())
        trace(kTag, std::to_string(kept_.size()) + " scores could not be saved");
    sqlite3_close(conn_);
}

void Database::initdb() {
    sqlite3_close(conn_);
    conn_ = nullptr;
    // Checked (and set aside or brought up to date) at the first opening of the run that could
    // check it; later openings only make it again should it have gone.
    const WorkingCopy state = prepareWorkingCopy(template_, working_, !checked_);
    if (state == WorkingCopy::Missing) {
        readScore();
        return;
    }
    checked_ = state == WorkingCopy::Ready;
    if (!openWorkingCopy()) {
        readScore();
        return;
    }
    connOpenHandler();
    if (!kept_.empty())
        writeKeptScores();
}

bool Database::openWorkingCopy() {
    // Opened without the create flag: a working copy that vanished is not recreated empty.
    if (openWithBusyTimeout(working_, SQLITE_OPEN_READWRITE, &conn_) != SQLITE_OK) {
        errorHandler();
        sqlite3_close(conn_);
        conn_ = nullptr;
        return false;
    }
    return true;
}

void Database::connOpenHandler() {
    readScore();
    readUser();
}

void Database::readScore() {
    readStoredScores();
    // Kept scores are newer than every stored row.
    for (const KeptRow& row : kept_)
        scores_[row.testId] = row.score;
}

void Database::readStoredScores() {
    if (conn_ == nullptr)
        return;
    // One score per test id: the most recently inserted row. The query steps through the index
    // on TestID from one test id to the next and takes each one's last row, so its time grows
    // with the test ids, not with the rows (every retry adds a row, for years).
    Statement st(conn_,
                 "WITH RECURSIVE ids(TestID) AS ("
                 " SELECT MIN(TestID) FROM TESTS"
                 " UNION ALL"
                 " SELECT (SELECT MIN(TestID) FROM TESTS WHERE TestID > ids.TestID) FROM ids"
                 " WHERE ids.TestID IS NOT NULL)"
                 " SELECT TestID, (SELECT Score FROM TESTS AS t WHERE t.TestID = ids.TestID"
                 " ORDER BY t.rowid DESC LIMIT 1)"
                 " FROM ids WHERE TestID IS NOT NULL");
    if (!st.ready())
        return errorHandler();
    std::map<std::string, std::string> loaded;
    int rc;
    while ((rc = st.step()) == SQLITE_ROW) {
        const std::optional<std::string> testId = st.text(0);
        if (testId)
            loaded[*testId] = st.text(1).value_or("");
    }
    if (rc != SQLITE_DONE)
        return errorHandler();
    for (auto& [testId, score] : loaded)
        scores_[testId] = std::move(score);
}

void Database::readUser() {
    if (conn_ == nullptr)
        return;
    bool failed = false;
    std::optional<std::string> id = firstValue(conn_, "SELECT id FROM USERS LIMIT 1", failed);
    if (failed)
        return errorHandler();
    if (id)
        learner_ = std::move(id);
}

ScoreWrite Database::WriteScore(const std::string& testId, const std::string& score) {
    kept_.push_back({testId, learnerIdText(), score, date_});
    if (writeKeptScores())
        return ScoreWrite::Stored;
    // Only this score left: it failed for the first time. More: an earlier one failed again.
    return kept_.size() == 1 ? ScoreWrite::Kept : ScoreWrite::NotSaved;
}

bool Database::writeKeptScores() {
    while (!kept_.empty()) {
        if (!insert(kept_.front()))
            return false;
        kept_.erase(kept_.begin());
    }
    return true;
}

bool Database::insert(const KeptRow& row) {
    Statement st(conn_, "INSERT INTO TESTS (TestID, ID, Score, Date) VALUES (?1, ?2, ?3, ?4)");
    if (!st.ready() || !st.bindText(1, row.testId) || !st.bindText(2, row.learnerId) ||
        !st.bindText(3, row.score) || !st.bindText(4, row.date) || st.step() != SQLITE_DONE) {
        errorHandler();
        return false;
    }
    return true;
}

std::string Database::bannerName() {
    if (conn_ == nullptr)
        return kDefaultBanner;
    bool failed = false;
    const std::optional<std::string> banner =
        firstValue(conn_, "SELECT banner FROM USERS LIMIT 1", failed);
    if (failed)
        errorHandler();
    return banner && !banner->empty() ? *banner : kDefaultBanner;
}

std::optional<std::string> Database::score(const std::string& testId) const {
    const auto it = scores_.find(testId);
    if (it == scores_.end())
        return std::nullopt;
    return it->second;
}

void Database::errorHandler() {
    trace(kTag, kErrorLine);
    // SQLite's own reason, on a line of its own (none without a connection).
    if (conn_ != nullptr)
        trace(kTag, sqlite3_errmsg(conn_));
}

std::string dateText(std::time_t when) {
    static constexpr std::array<const char*, 7> kDays = {"Sun", "Mon", "Tue", "Wed",
                                                         "Thu", "Fri", "Sat"};
    static constexpr std::array<const char*, 12> kMonths = {
        "Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::tm local{};
    localtime_r(&when, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absMinutes = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s %s %d %02d:%02d:%02d GMT%c%02ld%02ld %d",
                  kDays[static_cast<std::size_t>(local.tm_wday)],
                  kMonths[static_cast<std::size_t>(local.tm_mon)], local.tm_mday, local.tm_hour,
                  local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+', absMinutes / 60,
                  absMinutes % 60, local.tm_year + 1900);
    return text;
}

}  // namespace miraty::progress
