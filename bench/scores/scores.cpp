// The score records on the shipped template: readScore (one score per test id, the latest row)
// and WriteScore (one row), on TESTS tables of 1 000 to 1 000 000 rows whose test ids are drawn
// at random from a lesson plan's worth. readScore is timed on a fresh open (what each main-menu
// visit pays: initdb reopens the file and reads the scores and the learner) and warm (again on
// the same connection, as after a written score), each as median and maximum; beside them the
// same work the plain way: the grouped query that reads every row (GROUP BY TestID with
// MAX(rowid)) and a bare prepared SQLite insert. The first opening of a run also checks the
// working copy (quick_check); its time is shown on its own. readScore's values are checked
// against the plain query's.
//
//   bench_scores [largest rows = 1000000]
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "common/arguments.h"
#include "platform/trace.h"
#include "progress/database.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 15;

struct Timing {
    double median = 0, maximum = 0;
};

template <class Fn>
Timing timeMs(Fn fn, int runs = kRuns) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms.back()};
}

template <class Fn>
double medianMs(Fn fn, int runs = kRuns) {
    return timeMs(fn, runs).median;
}

// The test ids of a lesson plan: eight subjects, a dozen lessons, a few items each.
std::vector<std::string> testIds() {
    std::vector<std::string> ids;
    for (const char* subject : {"qu", "o", "mo", "ri", "di", "fa", "sh", "gh"})
        for (int lesson = 1; lesson <= 12; ++lesson)
            for (int item = 1; item <= 4; ++item)
                ids.push_back(std::string(subject) + "_f" + std::to_string(lesson) + "_i" +
                              std::to_string(item));
    return ids;
}

// Adds rows to TESTS in one transaction, each with a test id drawn at random.
void addRows(const std::string& path, const std::vector<std::string>& ids, long long from,
             long long to, std::mt19937& random) {
    std::uniform_int_distribution<std::size_t> pick(0, ids.size() - 1);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO TESTS VALUES (?1, '7', ?2, 'Thu Dec 31 08:00:00 GMT+0000 2026')", -1, &st,
        nullptr);
    for (long long row = from; row < to; ++row) {
        const std::string& id = ids[pick(random)];
        const std::string score = std::to_string(row % 4 + 1);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, score.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// The plain way: a grouped query over every row.
std::map<std::string, std::string> groupedRead(sqlite3* db) {
    std::map<std::string, std::string> out;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT TestID, Score FROM TESTS WHERE rowid IN "
                       "(SELECT MAX(rowid) FROM TESTS GROUP BY TestID)",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
        const auto* id = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        const auto* score = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
        out[id ? id : ""] = score ? score : "";
    }
    sqlite3_finalize(st);
    return out;
}

void bareInsert(sqlite3* db) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO TESTS (TestID, ID, Score, Date) VALUES (?1, ?2, ?3, ?4)",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, "o_f2_i1", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 2, "7", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 3, "4", -1, SQLITE_STATIC);
    sqlite3_bind_text(st, 4, "Thu Dec 31 08:00:00 GMT+0000 2026", -1, SQLITE_STATIC);
    sqlite3_step(st);
    sqlite3_finalize(st);
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    int largest = 1000000;
    if (const auto exit =
            Arguments("bench_scores", "readScore and WriteScore on growing score tables.")
                .positional("LARGEST", "rows of the largest table (default 1000000)", largest, 1000,
                            100000000, Arguments::Need::Optional)
                .parseOrExit(argc, argv)) {
        return *exit;
    }
    miraty::setTraceSink([](std::string_view, std::string_view) {});
    const fs::path work =
        fs::temp_directory_path() / ("miraty-bench-scores-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string templatePath = std::string(MIRATY_SHARE_DIR) + "/db/brimo.idf";
    const std::string working = (work / "brimo.idf").string();
    const std::vector<std::string> ids = testIds();

    std::mt19937 random(20261231);
    miraty::progress::Database database(templatePath, working);
    database.initdb();  // the working copy from the shipped template
    std::printf("%zu test ids drawn at random; median and maximum of %d runs\n", ids.size(), kRuns);
    std::printf("%9s %19s %19s %10s %7s %10s %10s %7s %10s\n", "rows", "readScore fresh",
                "readScore warm", "grouped", "ratio", "WriteScore", "bare", "ratio", "check");
    bool same = true;
    Timing freshAtLargest, warmAtLargest;
    long long rows = 0;
    for (long long target = 1000; target <= largest; target *= 10) {
        addRows(working, ids, rows, target, random);
        rows = target;
        // The start-up check, once per run of the app.
        const double check = medianMs(
            [&] {
                miraty::progress::Database started(templatePath, working);
                started.initdb();
            },
            target >= 1000000 ? 3 : 5);
        const Timing fresh = timeMs([&] { database.initdb(); });
        const Timing warm = timeMs([&] { database.readScore(); });
        sqlite3* db = nullptr;
        sqlite3_open(working.c_str(), &db);
        std::map<std::string, std::string> plain;
        const double grouped =
            medianMs([&] { plain = groupedRead(db); }, target >= 1000000 ? 5 : kRuns);
        same = same && plain == database.scores();
        // Each insert adds a row: a handful, counted in.
        const double write = medianMs([&] { database.WriteScore("o_f2_i1", "4"); }, 5);
        const double bare = medianMs([&] { bareInsert(db); }, 5);
        rows += 10;
        sqlite3_close(db);
        std::printf(
            "%9lld %8.3f / %6.3f ms %8.3f / %6.3f ms %7.3f ms %6.3fx %7.3f ms %7.3f ms "
            "%6.2fx %7.1f ms\n",
            target, fresh.median, fresh.maximum, warm.median, warm.maximum, grouped,
            warm.median / grouped, write, bare, write / bare, check);
        freshAtLargest = fresh;
        warmAtLargest = warm;
    }
    const double slowest = std::max(freshAtLargest.maximum, warmAtLargest.maximum);
    const bool ok = same && slowest <= 5.0;
    std::printf(
        "readScore at %d rows: slowest %.3f ms (goal <= 5 ms) %s; values %s the grouped "
        "query's\n",
        largest, slowest, slowest <= 5.0 ? "ok" : "MISSED", same ? "equal" : "DIFFER FROM");
    fs::remove_all(work);
    return ok ? 0 : 1;
}
