// The score records on the shipped template: readScore (one score per test id, the latest row)
// and WriteScore (one row), on TESTS tables of 1 000 to 1 000 000 rows spread over a lesson
// plan's worth of test ids. Beside them, the same work the plain way: the grouped query that
// reads every row (GROUP BY TestID with MAX(rowid)) and a bare prepared SQLite insert. Each
// figure is the median of several runs; readScore's values are checked against the plain
// query's.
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
#include <string>
#include <vector>

#include "common/arguments.h"
#include "platform/trace.h"
#include "progress/database.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 15;

template <class Fn>
double medianMs(Fn fn, int runs = kRuns) {
    std::vector<double> ms;
    for (int r = 0; r < runs; ++r) {
        const auto start = Clock::now();
        fn();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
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

// Adds rows to TESTS in one transaction, the test ids in a scattered order.
void addRows(const std::string& path, const std::vector<std::string>& ids, long long from,
             long long to) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(
        db, "INSERT INTO TESTS VALUES (?1, '7', ?2, 'Thu Dec 31 08:00:00 GMT+0000 2026')", -1, &st,
        nullptr);
    for (long long row = from; row < to; ++row) {
        const std::string& id =
            ids[static_cast<std::size_t>((row * 7919) % static_cast<long long>(ids.size()))];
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

    miraty::progress::Database database(templatePath, working);
    database.initdb();  // the working copy from the shipped template
    std::printf("%zu test ids; medians of %d runs\n", ids.size(), kRuns);
    std::printf("%10s %12s %12s %8s %12s %12s %8s\n", "rows", "readScore", "grouped", "ratio",
                "WriteScore", "bare insert", "ratio");
    bool ok = true, same = true;
    double readAtLargest = 0;
    long long rows = 0;
    for (long long target = 1000; target <= largest; target *= 10) {
        addRows(working, ids, rows, target);
        rows = target;
        database.initdb();
        sqlite3* db = nullptr;
        sqlite3_open(working.c_str(), &db);
        const double read = medianMs([&] { database.readScore(); });
        std::map<std::string, std::string> plain;
        const double grouped =
            medianMs([&] { plain = groupedRead(db); }, target >= 1000000 ? 5 : kRuns);
        same = same && plain == database.scores();
        // Each insert adds a row: a handful, counted in.
        const double write = medianMs([&] { database.WriteScore("o_f2_i1", "4"); }, 5);
        const double bare = medianMs([&] { bareInsert(db); }, 5);
        rows += 10;
        sqlite3_close(db);
        std::printf("%10lld %9.3f ms %9.3f ms %7.3fx %9.3f ms %9.3f ms %7.2fx\n", target, read,
                    grouped, read / grouped, write, bare, write / bare);
        readAtLargest = read;
    }
    ok = same && readAtLargest <= 5.0;
    std::printf("readScore at %d rows: %.3f ms (goal <= 5 ms) %s; values %s the grouped query's\n",
                largest, readAtLargest, readAtLargest <= 5.0 ? "ok" : "MISSED",
                same ? "equal" : "DIFFER FROM");
    fs::remove_all(work);
    return ok ? 0 : 1;
}
