// What the report service and the development server refuse to share: a port another server
// holds, and (the service) an SQLite file that some other program owns.
#include <gtest/gtest.h>

#include <sqlite3.h>

#include <filesystem>
#include <fstream>

#include "devserver/dev_server.h"
#include "schema_steps.h"
#include "service_rig.h"
#include "support/processes.h"
#include "support/test_servers.h"
#include "tools/clients.h"

namespace miraty::test {
namespace {

// Checks which ports and SQLite files the servers accept, by trying to start them or open a
// database and then looking at what was left behind. The port test keeps one service running and
// starts others on its port, expecting an error that names the port and a first service that still
// answers. The file test prepares SQLite files with runSql, hands them to openReportDatabase and
// compares the outcome with a table of cases. A refused file must keep its bytes, while an
// accepted one must open a second time after a table is added to it.
bool runSql(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    const bool ok = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                    sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    // sqlite3_open usually hands out a handle even when it fails, so the close runs on both paths;
    // closing a null handle does nothing.
    sqlite3_close(db);
    return ok;
}

TEST(PortsAndFiles, ASecondServerOnATakenPortRefusesToStartAndNamesIt) {
    ServiceRig first(Backend::Sqlite);
    const std::string port = std::to_string(first.port());

    // The second service gets a database of its own, so the taken port is the only thing the two
    // compete for.
    TestDatabase other(Backend::Sqlite);
    const ToolRun second = runTool(
        {MIRATY_REPORT_SERVER, "--listen", "127.0.0.1:" + port, "--database", other.address()});
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_NE(second.output.find("port " + port + " on 127.0.0.1 is already in use"),
              std::string::npos)
        << second.output;
    EXPECT_FALSE(std::filesystem::exists(other.address()));  // nothing made before listening
    // The refused start must not have disturbed the first service: it still takes a card and then
    // holds exactly that one.
    EXPECT_EQ(first.post("stillhere", cyclingValues()), 200);
    EXPECT_EQ(first.stored().size(), 1u);

    // The development server too, on either of its ports.
    const std::string state = makeTemporaryDir("miraty-ports");
    for (bool https : {true, false}) {
        SCOPED_TRACE(https ? "https" : "http");
        devserver::DevServerOptions options;
        options.contentDir = state;
        options.stateDir = state + "/state";
        // One pass gives the taken port to https and 0 to http, the next pass swaps them, so each
        // listener's refusal is seen separately.
        options.httpsPort = https ? first.port() : 0;
        options.httpPort = https ? 0 : first.port();
        devserver::DevServer server(options);
        std::string error;
        EXPECT_FALSE(server.start(&error));
        EXPECT_NE(error.find("port " + port + " on 127.0.0.1 is already in use"), std::string::npos)
            << error;
    }
    std::filesystem::remove_all(state);
}

// The tables of every schema step, without the service's mark.
std::string everyStepUnmarked() {
    std::string sql = "CREATE TABLE schema_steps (version INTEGER PRIMARY KEY, applied TEXT);";
    // The step's SQL is joined straight to the INSERT, so it has to end with a semicolon or the
    // combined script would not parse.
    for (const reportserver::SchemaStep& step : reportserver::kSchemaSteps)
        sql += std::string(step.sqlite) + "INSERT INTO schema_steps (version) VALUES (" +
               std::to_string(step.version) + ");";
    return sql;
}

TEST(PortsAndFiles, TheServiceTakesOnlyItsOwnOrANewSqliteFile) {
    const std::string folder = makeTemporaryDir("miraty-files");
    struct Case {
        const char* name;
        std::string sql;  // run on a new file first; "" leaves it absent
        bool taken;
    };
    // Several cases differ only in application_id: the tables of every step are refused without
    // the service's number and taken with it. Table names alone therefore prove nothing, whether
    // they are the service's or not.
    const Case cases[] = {
        {"a new file", "", true},
        {"an empty SQLite file", "PRAGMA user_version = 0", true},
        {"a pupil's database",
         "CREATE TABLE USERS (id TEXT, banner TEXT); CREATE TABLE TESTS (TestID TEXT, ID TEXT,"
         " Score TEXT, Date TEXT)",
         false},
        {"another program's mark", "PRAGMA application_id = 305419896", false},
        {"a file without the mark holding the service's first tables",
         std::string("CREATE TABLE schema_steps (version INTEGER PRIMARY KEY, applied TEXT);"
                     "INSERT INTO schema_steps (version) VALUES (1);") +
             reportserver::kSchemaSteps[0].sqlite,
         false},
        {"a file without the mark holding every table of the service", everyStepUnmarked(), false},
        {"another program's file that happens to hold a report_cards table",
         "CREATE TABLE report_cards (seq INTEGER PRIMARY KEY, learner_id TEXT)", false},
        {"an empty file with the service's mark", "PRAGMA application_id = 1297245552", true},
        {"a service database of every step with its mark",
         everyStepUnmarked() + "PRAGMA application_id = 1297245552;", true},
        {"a service database with a pupil's table beside it",
         "CREATE TABLE schema_steps (version INTEGER PRIMARY KEY, applied TEXT);"
         "CREATE TABLE USERS (id TEXT)",
         false},
    };
    // The counter gives each case its own file, db0.sqlite, db1.sqlite and so on, so no mark or
    // table carries over to the next case.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + "/db" + std::to_string(n++) + ".sqlite";
        if (!c.sql.empty()) {
            ASSERT_TRUE(runSql(path, c.sql));
        }
        // Only the "new file" case has no SQL, and it is expected to be taken, so the byte
        // comparison below always has a real file's content to compare with.
        const std::string before = c.sql.empty() ? "" : fileBytes(path);
        std::string error;
        auto db = reportserver::openReportDatabase(path, &error);
        EXPECT_EQ(db != nullptr, c.taken) << error;
        if (!c.taken) {
            EXPECT_NE(error.find(path), std::string::npos) << error;
            EXPECT_EQ(fileBytes(path), before);  // not touched
            continue;
        }
        // The service's handle is dropped before runSql changes the file through its own
        // connection and before the file is opened again.
        db.reset();
        // Now marked: opened again it is still taken, and a foreign table added later by
        // hand does not make it someone else's.
        ASSERT_TRUE(runSql(path, "CREATE TABLE notes (t TEXT)"));
        EXPECT_TRUE(reportserver::openReportDatabase(path, &error)) << error;
    }
    // A file that is not SQLite at all.
    std::ofstream(folder + "/text.sqlite") << "not a database, just some text that is long "
                                              "enough to fill a header of a hundred bytes....";
    std::string error;
    // The stream that wrote the text was a temporary, closed at the end of its statement, so the
    // whole text is on disk before this open.
    EXPECT_FALSE(reportserver::openReportDatabase(folder + "/text.sqlite", &error));
    EXPECT_FALSE(error.empty());
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace miraty::test
