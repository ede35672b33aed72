// The progress database on real SQLite files: the working copy, score rows, the learner record.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>

#include "core_fixtures.h"
#include "progress/database.h"
#include "support/broken_databases.h"
#include "support/sql_files.h"

namespace miraty::progress {
namespace {

using test::queryRows;
using test::readText;
using test::runSql;
using test::TempFolder;
using test::TraceLines;
using test::writeText;

constexpr const char* kErrorLine = "An error occured while executing the statement.";

// The TESTS rows of a database file, "TestID|ID|Score|Date" in insertion order.
std::vector<std::string> testRows(const std::string& path) {
    return queryRows(path, "SELECT TestID, ID, Score, Date FROM TESTS ORDER BY rowid");
}

using Dirs = test::DatabaseDirs;

TEST(Database, WorkingCopyIsMadeOnceAndNeverReplaced) {
    Dirs dirs;
    Database first(dirs.templatePath, dirs.workingPath);
    first.initdb();
    ASSERT_EQ(readText(dirs.workingPath), readText(dirs.templatePath));
    first.setDateText("Thu Dec 31 03:54:25 GMT+0000 2026");
    first.WriteScore("o_f2_i1", "3");

    // A newer template with a learner and a score must not reach the existing working copy.
    runSql(dirs.templatePath,
           "INSERT INTO USERS (id, banner) VALUES (7, 'b.jpg');"
           "INSERT INTO TESTS VALUES ('o_f1_i1', '7', '4', 'd');");
    Database second(dirs.templatePath, dirs.workingPath);
    second.initdb();
    EXPECT_EQ(second.score("o_f2_i1"), "3");
    EXPECT_EQ(second.score("o_f1_i1"), std::nullopt);
    EXPECT_EQ(second.learnerId(), std::nullopt);
    EXPECT_EQ(second.bannerName(), "default.jpg");
    second.initdb();  // the main menu opens it again on every visit
    EXPECT_EQ(testRows(dirs.workingPath).size(), 1u);
}

TEST(Database, ShippedTemplateServes) {
    TempFolder storage;
    TraceLines trace;
    Database db(std::string(MIRATY_SHARE_DIR) + "/db/brimo.idf", storage / "db/brimo.idf");
    db.initdb();
    db.WriteScore("o_f2_i1", "4");
    db.readScore();
    EXPECT_EQ(db.score("o_f2_i1"), "4");
    EXPECT_EQ(db.bannerName(), "default.jpg");
    EXPECT_TRUE(trace.lines().empty());
}

TEST(Database, OneScorePerTestIdTheLatestRow) {
    Dirs dirs;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    EXPECT_TRUE(db.scores().empty());
    struct Write {
        const char* testId;
        const char* score;
    };
    const std::vector<Write> writes = {
        {"r_f1_i1", "2"}, {"o_f2_az1", "4"}, {"r_f1_i1", "4"}, {"r_f1_i1", "1"}, {"d_f5_i2", ""},
    };
    for (const Write& w : writes)
        db.WriteScore(w.testId, w.score);
    EXPECT_EQ(db.score("r_f1_i1"), std::nullopt);  // nothing changes before readScore
    db.readScore();
    EXPECT_EQ(db.scores().size(), 3u);
    EXPECT_EQ(db.score("r_f1_i1"), "1");
    EXPECT_EQ(db.score("o_f2_az1"), "4");  // a test id without a page star loads like any other
    EXPECT_EQ(db.score("d_f5_i2"), "");
    EXPECT_EQ(testRows(dirs.workingPath).size(), writes.size());
}

// Many rows of many test ids in a scattered order, ids that share prefixes, a NULL score and
// a score that is not a star count: each test id still loads the score of its last row.
TEST(Database, LatestRowPerTestIdAmongManyScatteredRows) {
    Dirs dirs;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    const std::vector<std::string> ids = {"o_f1_i1",  "o_f1_i10", "o_f1_i1a", "A",
                                          "a",        "ri_f9_t1", "o_f1",     "z",
                                          "sh_f2_i3", "mo_f4_az2"};
    std::map<std::string, std::string> expected;
    std::string sql = "BEGIN;";
    unsigned seed = 12345;
    for (int row = 0; row < 3000; ++row) {
        seed = seed * 1103515245u + 12345u;
        const std::string& id = ids[(seed >> 16) % ids.size()];
        const unsigned pick = (seed >> 8) % 6;
        const std::string score = pick < 4 ? std::to_string(pick + 1) : pick == 4 ? "x" : "";
        sql += "INSERT INTO TESTS VALUES ('" + id + "', '7', " +
               (score.empty() ? std::string("NULL") : "'" + score + "'") + ", 'd');";
        expected[id] = score;
    }
    runSql(dirs.workingPath, sql + "COMMIT;");
    db.readScore();
    EXPECT_EQ(db.scores(), expected);
}

TEST(Database, Learner) {
    struct Row {
        const char* name;
        std::string users;  // SQL run on the working copy before opening
        std::optional<std::string> learner;
        std::string idInRows;
        std::string banner;
    };
    const std::vector<Row> rows = {
        {"no USERS row", "", std::nullopt, "null", "default.jpg"},
        {"two USERS rows",
         "INSERT INTO USERS (id, banner) VALUES (42, 'spring.jpg'), (43, 'x.jpg');", "42", "42",
         "spring.jpg"},
        {"no banner", "INSERT INTO USERS (id) VALUES (5);", "5", "5", "default.jpg"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Dirs dirs;
        { Database(dirs.templatePath, dirs.workingPath).initdb(); }
        if (!r.users.empty())
            runSql(dirs.workingPath, r.users);
        Database db(dirs.templatePath, dirs.workingPath);
        db.initdb();
        EXPECT_EQ(db.learnerId(), r.learner);
        EXPECT_EQ(db.bannerName(), r.banner);
        db.setDateText("Fri Jan 2 09:05:07 GMT+0330 2026");
        db.WriteScore("ej_f1_i1", "4");
        EXPECT_EQ(testRows(dirs.workingPath),
                  std::vector<std::string>{"ej_f1_i1|" + r.idInRows +
                                           "|4|Fri Jan 2 09:05:07 GMT+0330 2026"});
    }
}

TEST(Database, TextIsBoundNotInterpreted) {
    Dirs dirs;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    const std::string hostile = "x'); DROP TABLE TESTS; --";
    db.WriteScore(hostile, "4");
    db.readScore();
    EXPECT_EQ(db.score(hostile), "4");
}

TEST(Database, DateText) {
    struct Row {
        const char* zone;
        std::time_t when;
        const char* text;
    };
    const std::vector<Row> rows = {
        {"UTC0", 1798689265, "Thu Dec 31 03:54:25 GMT+0000 2026"},
        {"<+0330>-3:30", 1798689265, "Thu Dec 31 07:24:25 GMT+0330 2026"},
        {"<-05>5", 1767258000, "Thu Jan 1 04:00:00 GMT-0500 2026"},
    };
    const char* saved = std::getenv("TZ");
    const std::string savedZone = saved ? saved : "";
    for (const Row& r : rows) {
        setenv("TZ", r.zone, 1);
        tzset();
        EXPECT_EQ(dateText(r.when), r.text) << r.zone;
    }
    if (saved) {
        setenv("TZ", savedZone.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

TEST(Database, WithoutTemplateThereIsNoDatabaseAndTheAppGoesOn) {
    Dirs dirs;
    std::filesystem::remove(dirs.templatePath);
    TraceLines trace;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    EXPECT_FALSE(trace.lines().empty());
    EXPECT_EQ(db.bannerName(), "default.jpg");
    EXPECT_EQ(db.WriteScore("o_f1_i1", "4"), ScoreWrite::Kept);
    EXPECT_TRUE(trace.contains(kErrorLine));
    db.readScore();
    EXPECT_EQ(db.scores().size(), 1u) << "the star is kept in memory and shown";
    EXPECT_EQ(db.score("o_f1_i1"), "4");
    EXPECT_EQ(db.keptScores(), 1u);
    EXPECT_EQ(db.learnerIdText(), "null");
    EXPECT_FALSE(std::filesystem::exists(dirs.workingPath));
}

// Names in the working copy's folder that a set-aside copy carries.
std::vector<std::string> setAsideNames(const Dirs& dirs) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(
             std::filesystem::path(dirs.workingPath).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("brimo.idf.broken-", 0) == 0)
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

// A working copy that is not the app's readable database is set aside under a name of its own
// and a fresh one made from the template, written as one line; every score row a page scan can
// still find in it is copied into the fresh copy, a second line saying how many; scores are
// stored again.
TEST(Database, ABrokenWorkingCopyIsSetAsideAndAFreshOneMade) {
    for (const std::string& kind : test::brokenDatabaseKinds()) {
        SCOPED_TRACE(kind);
        Dirs dirs;
        runSql(dirs.templatePath, "INSERT INTO USERS (id, banner) VALUES ('tpl1', 'b.jpg');");
        const std::size_t readable = test::putBrokenDatabase(kind, dirs.workingPath);
        const bool folder = std::filesystem::is_directory(dirs.workingPath);
        const std::string before = folder ? std::string() : readText(dirs.workingPath);
        TraceLines trace;
        Database db(dirs.templatePath, dirs.workingPath);
        db.initdb();
        ASSERT_EQ(trace.lines().size(), 2u);
        EXPECT_EQ(trace.lines()[0].rfind("The database was set aside as brimo.idf.broken-", 0), 0u)
            << trace.lines()[0];
        const std::size_t saved = testRows(dirs.workingPath).size();
        EXPECT_GE(saved, readable) << "every row on a whole page comes back";
        EXPECT_EQ(trace.lines()[1], std::to_string(saved) +
                                        " score rows were saved from the set-aside copy into"
                                        " the fresh one");
        const std::vector<std::string> aside = setAsideNames(dirs);
        ASSERT_EQ(aside.size(), 1u);
        const std::string asidePath =
            std::filesystem::path(dirs.workingPath).parent_path() / aside[0];
        if (folder) {
            EXPECT_EQ(readText(asidePath + "/inside/note.txt"), "kept");
        } else {
            EXPECT_EQ(readText(asidePath), before) << "kept as it was, to recover by hand";
        }
        if (saved == 0) {
            EXPECT_EQ(readText(dirs.workingPath), readText(dirs.templatePath));
        }
        EXPECT_EQ(db.learnerIdText(), "tpl1") << "the learner record of the template";
        db.WriteScore("o_f2_i1", "4");
        db.readScore();
        EXPECT_EQ(db.score("o_f2_i1"), "4");
        EXPECT_EQ(testRows(dirs.workingPath).size(), saved + 1);
        EXPECT_EQ(trace.lines().size(), 2u) << "no statement failed";
    }
}

// Whatever part of a working copy is lost, the score rows on the pages left whole come back into
// the fresh copy, each as it was and in its order, and the report shows them.
TEST(Database, ScoreRowsOfADamagedCopyAreSavedIntoTheFreshOne) {
    struct Damage {
        const char* name;
        double keep;                     // share of the file's bytes left
        std::size_t extra;               // bytes left beyond it (a cut inside a page)
        std::vector<std::size_t> pages;  // pages scribbled over
    };
    const std::vector<Damage> damages = {
        {"cut to 95 %", 0.95, 0, {}},     {"cut to 60 %", 0.60, 0, {}},
        {"cut to 33 %", 0.33, 0, {}},     {"cut inside a page", 0.60, 1234, {}},
        {"first page lost", 1.0, 0, {1}}, {"pages in the middle lost", 1.0, 0, {9, 17, 30}},
    };
    for (const Damage& d : damages) {
        SCOPED_TRACE(d.name);
        Dirs dirs;
        test::putScoreDatabase(dirs.workingPath, 3000);
        const std::vector<std::string> original = testRows(dirs.workingPath);
        const std::size_t size = std::filesystem::file_size(dirs.workingPath);
        const std::size_t cut =
            std::min(size, static_cast<std::size_t>(static_cast<double>(size) * d.keep) + d.extra);
        const std::size_t readable = test::rowsOnWholeLeafPages(dirs.workingPath, cut, d.pages);
        test::cutFile(dirs.workingPath, cut);
        for (const std::size_t page : d.pages)
            test::scribblePage(dirs.workingPath, page);
        Database db(dirs.templatePath, dirs.workingPath);
        db.initdb();
        const std::vector<std::string> saved = testRows(dirs.workingPath);
        EXPECT_GE(saved.size(), readable);
        EXPECT_GT(saved.size(), 0u);
        // Each saved row is an original one, in the original order.
        auto at = original.begin();
        for (const std::string& row : saved) {
            at = std::find(at, original.end(), row);
            ASSERT_NE(at, original.end()) << row;
        }
        EXPECT_EQ(db.score(saved.back().substr(0, saved.back().find('|'))),
                  saved.back().substr(saved.back().find('|') + 3, 1))
            << "the newest saved row is the score shown";
    }
}

// Of the set-aside copies the three newest are kept, and of the older ones the one with the most
// score rows: four broken starts in a row never delete the copy that held the pupil's rows.
TEST(Database, SetAsideCopiesKeepTheThreeNewestAndTheOneWithTheMostRows) {
    Dirs dirs;
    const std::string folder = std::filesystem::path(dirs.workingPath).parent_path();
    std::string richest;
    for (int run = 1; run <= 6; ++run) {
        if (run == 2) {
            // 300 real rows, then the header lost: the copy that matters.
            test::putScoreDatabase(dirs.workingPath, 300);
            test::scribblePage(dirs.workingPath, 1, 100);
            richest = readText(dirs.workingPath);
        } else {
            writeText(dirs.workingPath, "broken " + std::to_string(run));
        }
        writeText(dirs.workingPath + "-journal", "journal " + std::to_string(run));
        Database db(dirs.templatePath, dirs.workingPath);
        db.initdb();
        EXPECT_FALSE(std::filesystem::exists(dirs.workingPath + "-journal"))
            << "a stale journal never meets the fresh copy";
    }
    std::set<std::string> kept;
    for (const std::string& name : setAsideNames(dirs)) {
        if (name.size() < 8 || name.compare(name.size() - 8, 8, "-journal") != 0)
            kept.insert(readText(folder + "/" + name));
    }
    EXPECT_EQ(kept, (std::set<std::string>{richest, "broken 4", "broken 5", "broken 6"}))
        << "the oldest went first, the one with the rows stayed";
}

// A working copy of the first release (user_version 0, USERS ids as whole numbers) is brought
// to the app's version by the numbered steps: every score row stays, the id keeps its digits.
TEST(Database, AnOlderWorkingCopyIsMigratedWithItsScoresIntact) {
    Dirs dirs;
    std::string rows;
    for (int i = 0; i < 500; ++i) {
        rows += std::string(i ? "," : "") + "('o_f" + std::to_string(i % 12 + 1) + "_i1', '42', '" +
                std::to_string(i % 4 + 1) + "', 'Mon Jan 5 10:00:00 GMT+0330 2026')";
    }
    writeText(dirs.workingPath, "");
    runSql(dirs.workingPath,
           "CREATE TABLE USERS (id INTEGER, name TEXT, banner TEXT);"
           "INSERT INTO USERS VALUES (42, 'Sara', 'school7.jpg');"
           "CREATE TABLE TESTS (TestID TEXT NOT NULL, ID TEXT, Score TEXT, Date TEXT);"
           "INSERT INTO TESTS VALUES " +
               rows + ";");
    const std::vector<std::string> before = testRows(dirs.workingPath);
    TraceLines trace;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_TRUE(setAsideNames(dirs).empty());
    EXPECT_EQ(queryRows(dirs.workingPath, "PRAGMA user_version"),
              queryRows(dirs.templatePath, "PRAGMA user_version"));
    EXPECT_EQ(queryRows(dirs.workingPath,
                        "SELECT type FROM pragma_table_info('USERS') WHERE name = 'id'"),
              std::vector<std::string>{"TEXT"});
    EXPECT_EQ(testRows(dirs.workingPath), before);
    EXPECT_EQ(db.learnerIdText(), "42");
    EXPECT_EQ(db.bannerName(), "school7.jpg");
    EXPECT_EQ(db.score("o_f12_i1"), "4");
    db.WriteScore("o_f1_i1", "2");
    EXPECT_EQ(testRows(dirs.workingPath).size(), before.size() + 1);

    // A copy of the release before the version number, whose ids were text already, only gets
    // the number; a second start changes nothing more.
    Dirs later;
    writeText(later.workingPath, "");
    runSql(later.workingPath, readText(std::string(MIRATY_SOURCE_DIR) + "/assets/db/schema.sql") +
                                  "INSERT INTO USERS VALUES ('0042', NULL, NULL);"
                                  "PRAGMA user_version = 0;");
    for (int start = 1; start <= 2; ++start) {
        Database again(later.templatePath, later.workingPath);
        again.initdb();
        EXPECT_EQ(again.learnerIdText(), "0042");
        EXPECT_EQ(queryRows(later.workingPath, "PRAGMA user_version"),
                  queryRows(later.templatePath, "PRAGMA user_version"));
    }
}

// A failed statement's fixed line is followed by SQLite's own reason on the next line.
TEST(Database, FailedStatementAlsoLogsSqlitesReason) {
    Dirs dirs;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    runSql(dirs.workingPath, "DROP TABLE TESTS;");  // behind the app's back
    TraceLines trace;
    db.WriteScore("o_f1_i1", "4");
    ASSERT_EQ(trace.lines().size(), 2u);
    EXPECT_EQ(trace.lines()[0], kErrorLine);
    EXPECT_EQ(trace.lines()[1], "no such table: TESTS");
}

}  // namespace
}  // namespace miraty::progress
