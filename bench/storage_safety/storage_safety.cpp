// What keeping a pupil's storage safe costs, each beside the plain way:
//   start-up  the storage lock taken, the beacon for later copies listening, and the database
//             opened, checked and read with the busy timeout on every connection (StorageLock,
//             InstanceBeacon, Database::initdb), against the same
//             database opened and read by plain SQLite calls without lock, busy timeout or read
//             transaction; the difference is what the start-up to the main menu's first frame
//             pays more (goal at most 5 ms);
//   salvage   a working copy of ROWS score rows cut to 60 %: the rows the app saves into the
//             fresh copy (the whole start-up check, set-aside and salvage) against the rows on
//             its whole leaf pages (SQLite's dbstat of the intact copy: what a page scan can
//             find) and the rows SQLite's own query returns before it meets the damage, and the
//             time it takes (goal at most 1 s);
//   shared    every movie of the sample shared packs read and hashed against its pack's
//             manifest before it is shown (InstalledLessons::movieIntact), against the read
//             alone: the slowest is the longest the event thread is held at once (goal at most
//             33 ms), and both packs hashed whole as the first main menu of a run has the
//             background thread do.
//
//   bench_storage_safety [rows = 30000] [runs = 21]
#include <sqlite3.h>
#include <unistd.h>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "catalogue/catalogue.h"
#include "common/timing.h"
#include "content/extraction.h"
#include "content/installed_lessons.h"
#include "content/lesson_manifest.h"
#include "platform/files.h"
#include "platform/qt/instance_beacon.h"
#include "platform/storage_lock.h"
#include "progress/database.h"
#include "progress/salvage.h"

namespace fs = std::filesystem;
using miraty::bench::timeMs;
using miraty::bench::Timing;

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite failed");
        std::exit(2);
    }
}

// A database of the shipped schema with rows score rows.
void makeScores(const std::string& path, int rows) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, readText(std::string(MIRATY_SOURCE_DIR) + "/assets/db/schema.sql"));
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TESTS VALUES (?1, '7', ?2, 'Mon Jan 5 10:00:00 GMT+0330 2026')",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string id = "o_f" + std::to_string(i % 12 + 1) + "_i" + std::to_string(i % 32);
        const std::string score = std::to_string(i % 4 + 1);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, score.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

// Counts the rows a query gives before it ends or fails.
long countRows(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
        return 0;
    long n = 0;
    while (sqlite3_step(st) == SQLITE_ROW)
        ++n;
    sqlite3_finalize(st);
    return n;
}

// The plain start-up: open, quick_check, the tables, the version, the scores, the learner.
void plainOpenAndRead(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    countRows(db, "PRAGMA quick_check");
    countRows(db, "SELECT name FROM pragma_table_info('USERS')");
    countRows(db, "SELECT name FROM pragma_table_info('TESTS')");
    countRows(db, "PRAGMA user_version");
    sqlite3_close(db);
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    countRows(db,
              "SELECT TestID, Score FROM TESTS WHERE rowid IN (SELECT max(rowid) FROM TESTS"
              " GROUP BY TestID)");
    countRows(db, "SELECT id FROM USERS LIMIT 1");
    sqlite3_close(db);
}

void print(const char* what, const Timing& checked, const Timing& plain) {
    std::printf("%-9s %9.3f / %9.3f ms   %9.3f / %9.3f ms   %+8.3f ms\n", what, checked.median,
                checked.maximum, plain.median, plain.maximum, checked.median - plain.median);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    const fs::path work =
        fs::temp_directory_path() / ("miraty-bench-safety-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string templatePath = std::string(MIRATY_SHARE_DIR) + "/db/brimo.idf";
    const std::string working = (work / "db/brimo.idf").string();
    bool ok = true;

    // --- start-up: the lock and the busy timeout, against plain SQLite ---
    makeScores(working, 1000);
    const Timing withLock = timeMs(runs, [&] {
        const miraty::platform::StorageLock lock(work.string());
        miraty::progress::Database db(templatePath, working);
        db.initdb();
        ok = ok && !lock.heldByAnother() && !db.scores().empty();
    });
    const Timing plain = timeMs(runs, [&] { plainOpenAndRead(working); });
    const Timing lockAlone = timeMs(runs, [&] {
        const miraty::platform::StorageLock lock(work.string());
        ok = ok && !lock.heldByAnother();
    });
    // The open copy's answer to later ones: a local socket listening.
    const Timing beacon =
        timeMs(runs, [&] { const miraty::platform::qt::InstanceBeacon listening(work.string()); });
    std::printf("start-up with 1000 score rows; median / maximum of %d runs\n", runs);
    std::printf("%-9s %25s   %25s   %11s\n", "", "app (lock, busy timeout)", "plain SQLite",
                "added");
    print("lock + db", withLock, plain);
    print("lock", lockAlone, Timing{});
    print("beacon", beacon, Timing{});
    std::printf("added to the first frame: %.3f ms (goal at most 5 ms)\n\n",
                withLock.median - plain.median + beacon.median);

    // --- salvage: a copy cut to 60 % ---
    makeScores(working, rows);
    sqlite3* intact = nullptr;
    sqlite3_open(working.c_str(), &intact);
    long pageSize = 4096;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(intact, "PRAGMA page_size", -1, &st, nullptr);
        if (sqlite3_step(st) == SQLITE_ROW)
            pageSize = sqlite3_column_int(st, 0);
        sqlite3_finalize(st);
    }
    const std::size_t cut = fs::file_size(working) * 6 / 10;
    long whole = 0;
    {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(
            intact, "SELECT pageno, ncell FROM dbstat WHERE name = 'TESTS' AND pagetype = 'leaf'",
            -1, &st, nullptr);
        while (sqlite3_step(st) == SQLITE_ROW) {
            if (static_cast<std::size_t>(sqlite3_column_int64(st, 0) * pageSize) <= cut)
                whole += sqlite3_column_int(st, 1);
        }
        sqlite3_finalize(st);
    }
    sqlite3_close(intact);
    fs::resize_file(working, cut);
    const std::string damaged = (work / "damaged.idf").string();
    fs::copy_file(working, damaged, fs::copy_options::overwrite_existing);
    sqlite3* plainDb = nullptr;
    sqlite3_open_v2(damaged.c_str(), &plainDb, SQLITE_OPEN_READONLY, nullptr);
    const long byQuery = countRows(plainDb, "SELECT * FROM TESTS");
    sqlite3_close(plainDb);
    std::size_t saved = 0;
    const Timing salvage = timeMs(std::max(1, runs / 4), [&] {
        fs::remove_all(work / "db");
        fs::create_directories(work / "db");
        fs::copy_file(damaged, working);
        miraty::progress::Database db(templatePath, working);
        db.initdb();
        sqlite3* fresh = nullptr;
        sqlite3_open(working.c_str(), &fresh);
        saved = static_cast<std::size_t>(countRows(fresh, "SELECT * FROM TESTS"));
        sqlite3_close(fresh);
    });
    std::printf(
        "salvage of %d score rows cut to 60 %%: %zu rows saved, %ld on whole leaf pages"
        " (page scan), %ld by SQLite's own query; %.1f / %.1f ms (goal at most 1000 ms)\n\n",
        rows, saved, whole, byQuery, salvage.median, salvage.maximum);
    ok = ok && saved >= static_cast<std::size_t>(whole);

    // --- shared: every sample shared movie hashed before it is shown ---
    const fs::path storage = work / "storage";
    const std::string root = (storage / miraty::catalogue::kStorageRoot).string();
    fs::create_directories(root);
    for (const std::string pack : {"tashvigh", "tizer"}) {
        const std::string archive = root + pack + ".zip";
        fs::copy_file(std::string(MIRATY_SAMPLE_CONTENT_DIR) + "/kalvenor/miraty/" + pack + ".zip",
                      archive);
        miraty::content::ExtractionOptions options;
        options.placedLast = pack;  // as the shell installs them: the folder, with its manifest
        ok = ok && miraty::content::extractArchive(archive, root, options).ok;
    }
    miraty::platform::Files files(miraty::platform::Directories{"", storage.string(), {}});
    miraty::catalogue::Catalogue catalogue(miraty::catalogue::kDefaultMovieExtension);
    miraty::content::InstalledLessons shared(files, catalogue);
    double slowestChecked = 0, slowestPlain = 0, sumChecked = 0, sumPlain = 0;
    int movies = 0;
    for (const char* pack : {"tashvigh", "tizer"}) {
        for (const auto& entry : fs::directory_iterator(root + pack)) {
            const std::string path = entry.path().string();
            if (miraty::content::isManifestName(entry.path().filename().string()))
                continue;
            const Timing checked = timeMs(runs, [&] {
                const auto bytes = miraty::platform::Files::read(path);
                ok = ok && bytes && shared.movieIntact(path, *bytes);
            });
            const Timing read = timeMs(runs, [&] { (void)miraty::platform::Files::read(path); });
            slowestChecked = std::max(slowestChecked, checked.maximum);
            slowestPlain = std::max(slowestPlain, read.maximum);
            sumChecked += checked.median;
            sumPlain += read.median;
            ++movies;
        }
    }
    std::printf("shared packs: %d movies read and hashed against their manifests, %d runs each\n",
                movies, runs);
    std::printf(
        "  slowest one (the longest hold of the event thread): %.3f ms, read alone %.3f ms"
        " (goal at most 33 ms)\n",
        slowestChecked, slowestPlain);
    std::printf("  all of them: %.3f ms, read alone %.3f ms\n", sumChecked, sumPlain);
    // What the first main menu of a run starts on the background thread.
    bool intactPacks = true;
    const Timing background = timeMs(runs, [&] {
        for (const char* pack : {"tashvigh", "tizer"})
            intactPacks = intactPacks && miraty::content::bytesProblem(root + pack, true).empty();
    });
    ok = ok && intactPacks;
    std::printf("  both packs hashed at the start, off the event thread: %.3f / %.3f ms\n",
                background.median, background.maximum);

    fs::remove_all(work);
    std::printf("%s\n", ok ? "all checks held" : "A CHECK FAILED");
    return ok ? 0 : 1;
}
