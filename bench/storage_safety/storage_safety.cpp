// What keeping a pupil's storage safe costs, each beside the plain way:
//   start-up  the time from the app's start to its main menu's first frame, each start in a
//             process of its own: with the storage lock and the beacon for later copies
//             listening, against the same app without them (goal at most 5 ms added); given a
//             BASELINE app program (a build from before the lock and the busy timeout), this
//             build's app and that one started side by side, each to its main menu's
//             screenshot. In pieces, in this process: the storage lock taken, the beacon
//             listening, and the database opened, checked and read with the busy timeout on
//             every connection (StorageLock, InstanceBeacon, Database::initdb), against the same
//             database opened and read by plain SQLite calls without lock, busy timeout or read
//             transaction;
//   salvage   a working copy of ROWS score rows cut to 60 %: the rows the app saves into the
//             fresh copy (the whole start-up check, set-aside and salvage) against the rows on
//             its whole leaf pages (SQLite's dbstat of the intact copy: what a page scan can
//             find) and the rows SQLite's own query returns before it meets the damage, and the
//             time it takes (goal at most 1 s);
//   shared    the running app on the sample shared packs, and on them grown by 25 MB (a
//             full-size pack): the longest gap between display updates while the first main
//             menu's hash of both packs runs off the event thread (goal at most 33 ms) beside
//             the longest on the same still menu after it, and the hash's time in the app and
//             alone; an install given while the hash runs, to its done, beside the low-priority
//             hash against behind it on one thread; every movie of the packs read and hashed
//             against its pack's manifest before it is shown (InstalledLessons::movieIntact)
//             against the read alone, and both packs hashed whole as the background job does.
//
//   bench_storage_safety [rows = 30000] [runs = 21] [starts = 11] [BASELINE]
#include <sqlite3.h>
#include <unistd.h>
#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "catalogue/catalogue.h"
#include "common/timing.h"
#include "content/extraction.h"
#include "content/installed_lessons.h"
#include "content/lesson_manifest.h"
#include "platform/files.h"
#include "platform/qt/loop/instance_beacon.h"
#include "platform/storage_lock.h"
#include "progress/database.h"
#include "progress/salvage.h"
#include "storage_safety/app_start.h"
#include "storage_safety/bench_storage.h"
#include "storage_safety/hash_gaps.h"
#include "storage_safety/install_wait.h"

namespace fs = std::filesystem;
using miraty::bench::makeScores;
using miraty::bench::timeMs;
using miraty::bench::Timing;

namespace {

constexpr int kGrownMegabytes = 25;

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
    std::printf("%-11s %9.3f / %9.3f ms   %9.3f / %9.3f ms   %+8.3f ms\n", what, checked.median,
                checked.maximum, plain.median, plain.maximum, checked.median - plain.median);
}

}  // namespace

int main(int argc, char** argv) {
    // The app started in a process of its own, for the start-up and the shared packs' hash.
    if (argc > 1 && std::string(argv[1]) == miraty::bench::kStartChild)
        return miraty::bench::runStartChild(argc, argv);
    if (argc > 1 && std::string(argv[1]) == miraty::bench::kHashChild)
        return miraty::bench::runHashChild(argc, argv);
    QCoreApplication application(argc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 30000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 21;
    const int starts = argc > 3 ? std::atoi(argv[3]) : 11;
    const std::string baseline = argc > 4 ? argv[4] : "";
    const std::string self = QCoreApplication::applicationFilePath().toStdString();
    const fs::path work =
        fs::temp_directory_path() / ("miraty-bench-safety-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string templatePath = std::string(MIRATY_SHARE_DIR) + "/db/brimo.idf";
    const std::string working = (work / "db/brimo.idf").string();
    bool ok = true;

    // --- start-up: the whole app to its main menu's first frame ---
    // Storage as a pupil's: 1000 score rows and both shared packs in place.
    const fs::path appStorage = work / "app-storage";
    makeScores((appStorage / "db/brimo.idf").string(), 1000);
    ok = ok && miraty::bench::placeSharedPacks(appStorage.string());
    const auto inTree =
        miraty::bench::timeInTreeStarts(self, appStorage.string(), MIRATY_SHARE_DIR, starts);
    std::printf(
        "start to the main menu's first frame, 1000 score rows; median / maximum of %d"
        " starts, each a process\n",
        starts);
    std::printf("%-11s %25s   %25s   %11s\n", "", "lock, beacon", "without them", "added");
    print("first frame", inTree.first.firstFrame, inTree.second.firstFrame);
    print("main menu", inTree.first.menu, inTree.second.menu);
    ok = ok && inTree.first.menu.median > 0 && inTree.second.menu.median > 0;
    if (!baseline.empty()) {
        const auto program = [&](const std::string& path, const std::string& name) {
            // The app's install directory beside its program, without deployment data: no
            // servers, as in the runs above.
            const fs::path install = work / ("install-" + name);
            fs::copy(fs::path(path).parent_path().parent_path() / "share/miraty", install,
                     fs::copy_options::recursive);
            fs::remove_all(install / "deploy");
            const fs::path storage = work / ("storage-" + name);
            fs::copy(appStorage, storage, fs::copy_options::recursive);
            fs::remove(storage / "miraty.lock");
            return miraty::bench::Program{path, install.string(), storage.string()};
        };
        const auto programs = miraty::bench::timeProgramStarts(
            program(MIRATY_APP, "this"), program(baseline, "baseline"), starts);
        std::printf("%-11s %25s   %25s   %11s\n", "", "this build", "baseline", "added");
        print("first frame", programs.first.firstFrame, programs.second.firstFrame);
        print("main menu", programs.first.menu, programs.second.menu);
        std::printf("  baseline: %s; each to its main menu's screenshot\n", baseline.c_str());
        ok = ok && programs.first.menu.median > 0 && programs.second.menu.median > 0;
    }
    std::printf("\n");

    // --- start-up in pieces: the lock and the busy timeout, against plain SQLite ---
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
    std::printf("%-11s %25s   %25s   %11s\n", "", "app (lock, busy timeout)", "plain SQLite",
                "added");
    print("lock + db", withLock, plain);
    print("lock", lockAlone, Timing{});
    print("beacon", beacon, Timing{});
    std::printf(
        "added by the pieces: %.3f ms; to the whole app's first frame: %.3f ms (goal at most 5 "
        "ms)\n\n",
        withLock.median - plain.median + beacon.median,
        inTree.first.firstFrame.median - inTree.second.firstFrame.median);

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
    ok = ok && miraty::bench::placeSharedPacks(storage.string());
    // The running app: the display updates while the first main menu's hash runs, on the
    // sample packs and on the sample packs grown by kGrownMegabytes (a full-size shared pack).
    const fs::path grownStorage = work / "grown-storage";
    fs::copy(appStorage, grownStorage, fs::copy_options::recursive);
    ok = ok && miraty::bench::growSharedPack(grownStorage.string(), kGrownMegabytes);
    const int hashStarts = std::max(1, starts / 2);
    for (const auto& [name, packs] :
         {std::pair{"sample packs", appStorage}, {"sample packs grown by 25 MB", grownStorage}}) {
        miraty::bench::HashGaps worst;
        for (int r = 0; r < hashStarts; ++r) {
            const fs::path copy = work / "hash-storage";
            fs::remove_all(copy);
            fs::copy(packs, copy, fs::copy_options::recursive);
            const auto gaps = miraty::bench::measureHashGaps(self, copy.string(), MIRATY_SHARE_DIR);
            ok = ok && gaps.hashMs >= 0;
            worst.whileHashing = std::max(worst.whileHashing, gaps.whileHashing);
            worst.menuFirstSecond = std::max(worst.menuFirstSecond, gaps.menuFirstSecond);
            worst.after = std::max(worst.after, gaps.after);
            worst.hashMs = std::max(worst.hashMs, gaps.hashMs);
        }
        const Timing alone = timeMs(runs, [&] {
            for (const char* pack : {"tashvigh", "tizer"})
                ok = ok && miraty::content::bytesProblem(
                               (packs / miraty::catalogue::kStorageRoot / pack).string(), true)
                               .empty();
        });
        std::printf(
            "running app, %s, worst of %d starts: longest display-update gap while the hash"
            " runs %.1f ms (goal at most 33 ms; 0: it ran within one update), over the menu's"
            " first second %.1f ms, on the still menu after %.1f ms; the hash off the event"
            " thread: %.1f ms in the app (to a display update), %.1f / %.1f ms alone\n",
            name, hashStarts, worst.whileHashing, worst.menuFirstSecond, worst.after, worst.hashMs,
            alone.median, alone.maximum);
        ok = ok && worst.whileHashing >= 0;
    }
    // An install given while the hash of the grown packs runs.
    const auto wait = miraty::bench::timeInstallWait(
        (grownStorage / miraty::catalogue::kStorageRoot).string(),
        std::string(MIRATY_SAMPLE_CONTENT_DIR) + "/kalvenor/miraty/tizer.zip",
        (work / "install-target").string(), runs);
    std::printf(
        "an install given while the grown packs are hashed, to its done: %.1f / %.1f ms"
        " beside the low-priority hash, %.1f / %.1f ms behind it on one thread\n",
        wait.besideIt.median, wait.besideIt.maximum, wait.behindTheHash.median,
        wait.behindTheHash.maximum);
    ok = ok && wait.besideIt.median >= 0 && wait.behindTheHash.median >= 0;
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
