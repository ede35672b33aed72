// The progress database on real SQLite files: the working copy, score rows, the learner record.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "core_fixtures.h"
#include "progress/database.h"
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

// An install directory holding the template built from the shipped schema, and app storage.
struct Dirs {
    TempFolder root;
    std::string templatePath = root / "install/db/brimo.idf";
    std::string workingPath = root / "storage/db/brimo.idf";
    Dirs() {
        writeText(templatePath, "");
        runSql(templatePath, readText(std::string(MIRATY_SOURCE_DIR) + "/assets/db/schema.sql"));
    }
};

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

TEST(Database, UnusableFilesAreLeftAsTheyAre) {
    struct Row {
        const char* name;
        bool templateMissing;
        std::optional<std::string> working;  // content of an existing working copy
    };
    const std::vector<Row> rows = {
        {"missing template", true, std::nullopt},
        {"corrupt working copy", false, std::string(4096, 'z')},
        {"empty working copy is a database without tables", false, std::string()},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Dirs dirs;
        if (r.templateMissing)
            std::filesystem::remove(dirs.templatePath);
        if (r.working)
            writeText(dirs.workingPath, *r.working);
        TraceLines trace;
        Database db(dirs.templatePath, dirs.workingPath);
        db.initdb();
        EXPECT_FALSE(trace.lines().empty());
        EXPECT_EQ(db.bannerName(), "default.jpg");
        db.WriteScore("o_f1_i1", "4");
        EXPECT_TRUE(trace.contains(kErrorLine));
        db.readScore();
        EXPECT_TRUE(db.scores().empty());
        EXPECT_EQ(db.learnerIdText(), "null");
        if (r.working) {
            EXPECT_EQ(readText(dirs.workingPath), *r.working);
        } else {
            EXPECT_FALSE(std::filesystem::exists(dirs.workingPath));
        }
    }
}

// A failed statement's fixed line is followed by SQLite's own reason on the next line.
TEST(Database, FailedStatementAlsoLogsSqlitesReason) {
    struct Row {
        const char* name;
        std::string working;  // content of the working copy
        const char* reason;
    };
    const std::vector<Row> rows = {
        {"corrupt working copy", std::string(4096, 'z'), "file is not a database"},
        {"database without tables", std::string(), "no such table: TESTS"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        Dirs dirs;
        writeText(dirs.workingPath, r.working);
        Database db(dirs.templatePath, dirs.workingPath);
        db.initdb();
        TraceLines trace;
        db.WriteScore("o_f1_i1", "4");
        ASSERT_EQ(trace.lines().size(), 2u);
        EXPECT_EQ(trace.lines()[0], kErrorLine);
        EXPECT_EQ(trace.lines()[1], r.reason);
    }
}

}  // namespace
}  // namespace miraty::progress
