// The progress database while another process holds a lock on it: busy is not broken. Nothing
// is set aside for a lock, the scores that can be read are shown, and a star that cannot be
// written now is kept and written once the lock is gone.
#include <gtest/gtest.h>

#include <filesystem>

#include "core_fixtures.h"
#include "progress/database.h"
#include "support/broken_databases.h"
#include "support/sql_files.h"
#include "support/sql_lock_holder.h"

namespace miraty::progress {
namespace {

using test::queryRows;
using test::SqlLockHolder;
using test::TraceLines;

constexpr const char* kHolderRow = "INSERT INTO TESTS VALUES ('h_f1_i1', '9', '2', 'held');";

// A working copy of 300 score rows beside the template.
struct Dirs : test::DatabaseDirs {
    Dirs() { test::putScoreDatabase(workingPath, 300); }
    std::vector<std::string> rows() const {
        return queryRows(workingPath, "SELECT TestID, Score FROM TESTS ORDER BY rowid");
    }
    bool anythingSetAside() const {
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(workingPath).parent_path())) {
            if (entry.path().filename().string().find(".broken-") != std::string::npos)
                return true;
        }
        return false;
    }
};

// A lock another process holds while the app starts: the copy is not set aside, the holder's
// transaction commits, the scores it lets through are shown, and the next opening (the main
// menu) checks the copy and shows every score.
TEST(BusyDatabase, ALockAtStartUpIsNotDamage) {
    struct Lock {
        const char* name;
        std::string sql;
        std::size_t scoresShown;  // while the lock is held (40 test ids are stored)
    };
    const std::vector<Lock> locks = {
        {"an exclusive transaction", std::string("BEGIN EXCLUSIVE;") + kHolderRow, 0},
        {"a write in flight", std::string("BEGIN IMMEDIATE;") + kHolderRow, 40},
    };
    for (const Lock& lock : locks) {
        SCOPED_TRACE(lock.name);
        Dirs dirs;
        TraceLines trace;
        Database db(dirs.templatePath, dirs.workingPath);
        {
            SqlLockHolder holder(dirs.workingPath, lock.sql);
            db.initdb();
            EXPECT_FALSE(dirs.anythingSetAside());
            EXPECT_EQ(db.scores().size(), lock.scoresShown);
            EXPECT_TRUE(std::filesystem::exists(dirs.workingPath + "-journal"))
                << "the holder's journal stays where it is";
            EXPECT_TRUE(holder.committed()) << "the other process's transaction survives";
        }
        EXPECT_EQ(dirs.rows().size(), 301u);
        const bool unchecked = trace.containsPrefix("The database cannot be checked now");
        EXPECT_EQ(unchecked, lock.scoresShown == 0) << "a diagnostic line says why";
        trace.clear();
        db.initdb();
        EXPECT_TRUE(trace.lines().empty()) << "checked now";
        EXPECT_EQ(db.scores().size(), 41u);
        EXPECT_EQ(db.score("h_f1_i1"), "2");
        EXPECT_FALSE(dirs.anythingSetAside());
    }
}

// A star earned while another process holds a write lock is kept in memory and shown; a second
// one that finds the first still unwritten is reported as not saved; both are written, in their
// order, by the next score once the lock is gone, or by the next main menu, or at the end of
// the run.
TEST(BusyDatabase, AStarWrittenWhileLockedIsKeptAndWrittenLater) {
    struct Retry {
        const char* name;
        void (*after)(Database& db);  // what writes the kept stars once the lock is gone
        std::vector<std::string> newRows;
    };
    const std::vector<Retry> retries = {
        {"the next score",
         [](Database& db) { db.WriteScore("o_f2_i3", "2"); },
         {"o_f2_i1|3", "o_f2_i2|4", "o_f2_i3|2"}},
        {"the next main menu", [](Database& db) { db.initdb(); }, {"o_f2_i1|3", "o_f2_i2|4"}},
        {"the end of the run", [](Database&) {}, {"o_f2_i1|3", "o_f2_i2|4"}},
    };
    for (const Retry& retry : retries) {
        SCOPED_TRACE(retry.name);
        Dirs dirs;
        {
            Database db(dirs.templatePath, dirs.workingPath);
            db.initdb();
            SqlLockHolder holder(dirs.workingPath, std::string("BEGIN IMMEDIATE;") + kHolderRow);
            EXPECT_EQ(db.WriteScore("o_f2_i1", "3"), ScoreWrite::Kept);
            db.readScore();
            EXPECT_EQ(db.score("o_f2_i1"), "3") << "shown from memory";
            EXPECT_EQ(db.WriteScore("o_f2_i2", "4"), ScoreWrite::NotSaved);
            EXPECT_EQ(db.keptScores(), 2u);
            EXPECT_TRUE(holder.committed());
            retry.after(db);
            if (std::string(retry.name) != "the end of the run") {
                EXPECT_EQ(db.keptScores(), 0u);
            }
        }
        std::vector<std::string> expected = {"h_f1_i1|2"};
        expected.insert(expected.end(), retry.newRows.begin(), retry.newRows.end());
        const std::vector<std::string> rows = dirs.rows();
        ASSERT_EQ(rows.size(), 300 + expected.size());
        EXPECT_EQ(std::vector<std::string>(rows.begin() + 300, rows.end()), expected);
    }
}

// A lock that is let go within the busy timeout costs a wait and nothing else.
TEST(BusyDatabase, ALockLetGoWithinTheTimeoutIsWaitedFor) {
    Dirs dirs;
    TraceLines trace;
    Database db(dirs.templatePath, dirs.workingPath);
    db.initdb();
    SqlLockHolder holder(dirs.workingPath, std::string("BEGIN EXCLUSIVE;") + kHolderRow);
    holder.release(300);
    EXPECT_EQ(db.WriteScore("o_f2_i1", "3"), ScoreWrite::Stored);
    EXPECT_TRUE(holder.committed());
    EXPECT_TRUE(trace.lines().empty());
    EXPECT_EQ(dirs.rows().back(), "o_f2_i1|3");
}

}  // namespace
}  // namespace miraty::progress
