// miraty-provision on real database files, run as a school operator runs it, and the app that
// starts from a provisioned database.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "progress/database.h"
#include "service_rig.h"
#include "shell/startup.h"
#include "support/app_fixture.h"
#include "support/installed_packs.h"
#include "support/processes.h"
#include "support/shared_pack_content.h"
#include "support/sql_files.h"
#include "tools/clients.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;

// Runs the provisioning tool on copies of the shipped template and checks its exit code, its
// messages and the state of the file afterwards. The fixture gives a test its own temporary
// folder, where database() puts a fresh copy and filesInDb() shows whether anything was left
// beside it. Refused input must leave the bytes unchanged, and accepted input must change the
// USERS record but no TESTS row. The last two tests pass a provisioned file on to the app's
// database class and then to the whole app, up to the teachers' page.
const std::string kTemplate = std::string(MIRATY_SHARE_DIR) + "/db/brimo.idf";

// The program's path goes first, as argv[0], followed by the caller's arguments in their order;
// the exit code and output come back in the ToolRun.
ToolRun provision(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {MIRATY_PROVISION};
    argv.insert(argv.end(), args.begin(), args.end());
    return runTool(argv);
}

// All rows of a table as "a|b|c" texts (NULL as "NULL"), in rowid order.
std::vector<std::string> rows(const std::string& path, const std::string& table) {
    // The fixed order lets two calls be compared as whole vectors. The table name is pasted into
    // the SQL, so pass only plain literal names.
    return queryRows(path, "SELECT * FROM " + table + " ORDER BY rowid");
}

class Provision : public ::testing::Test {
  protected:
    void SetUp() override { dir_ = makeTemporaryDir("miraty-provision"); }
    // GoogleTest runs this after a failed ASSERT as well, so a test that stops early still removes
    // its folder.
    void TearDown() override { fs::remove_all(dir_); }
    // A copy of the shipped template, with these statements run on it.
    std::string database(const std::string& sql = "") {
        const std::string path = dir_ + "/db/brimo.idf";
        fs::create_directories(dir_ + "/db");
        // Overwriting lets a test call database() repeatedly: the loop over bad input starts each
        // case from the template again, whatever the case before did to the file.
        fs::copy_file(kTemplate, path, fs::copy_options::overwrite_existing);
        if (!sql.empty())
            runSql(path, sql);
        return path;
    }
    std::vector<std::string> filesInDb() {
        std::vector<std::string> names;
        // The iteration order is unspecified. The tests compare with a single expected name, so it
        // does not matter there; sort the names before expecting several.
        for (const auto& entry : fs::directory_iterator(dir_ + "/db"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    std::string dir_;
};

TEST_F(Provision, RefusesBadInputAndLeavesTheFileAsItWas) {
    struct Case {
        const char* name;
        std::string content;  // "template": the shipped template; else the file's bytes
        std::vector<std::string> args;
    };
    // Besides "template", the contents "no-users" and "newer" are keywords that the loop turns
    // into prepared databases; any other text is written to the file as its bytes.
    const std::string kNoUsers = "no-users";
    // Two banner literals are split because a hex escape swallows all hex digits that follow it:
    // "\x8b" directly before "7.jpg" would be read as \x8b7, and "\x85" before "b.jpg" as \x85b.
    const Case cases[] = {
        {"not a database", "just some text, not SQLite at all", {"--id", "pupil1"}},
        {"another SQLite file", kNoUsers, {"--id", "pupil1"}},
        {"a newer schema version", "newer", {"--id", "pupil1"}},
        {"id with a dash", "template", {"--id", "pupil-1"}},
        {"id with a blank", "template", {"--id", "pupil 1"}},
        {"empty id", "template", {"--id", ""}},
        {"id too long", "template", {"--id", std::string(33, 'a')}},
        {"persian id", "template", {"--id", "سارا"}},
        {"id with a quote", "template", {"--id", "1' OR '1'='1"}},
        {"id with an underscore", "template", {"--id", "pupil_42"}},
        {"id with a bracket", "template", {"--id", "pupil[42"}},
        {"id with a backquote", "template", {"--id", "pupil`42"}},
        {"id with a caret", "template", {"--id", "pupil^42"}},
        {"id with a backslash", "template", {"--id", "pupil\\42"}},
        {"id with an at sign", "template", {"--id", "pupil@42"}},
        {"id with a brace", "template", {"--id", "pupil{42"}},
        {"banner in a folder", "template", {"--id", "pupil1", "--banner", "../x.jpg"}},
        {"banner with a slash", "template", {"--id", "pupil1", "--banner", "a/b.jpg"}},
        {"banner ..", "template", {"--id", "pupil1", "--banner", ".."}},
        {"empty banner", "template", {"--id", "pupil1", "--banner", ""}},
        {"banner with a newline", "template", {"--id", "pupil1", "--banner", "a\nb.jpg"}},
        {"banner with a right-to-left override",
         "template",
         {"--id", "pupil1", "--banner", "school\xe2\x80\xaegpj.exe"}},
        {"banner with a zero-width space",
         "template",
         {"--id", "pupil1", "--banner",
          "school\xe2\x80\x8b"
          "7.jpg"}},
        {"banner with a C1 control",
         "template",
         {"--id", "pupil1", "--banner",
          "a\xc2\x85"
          "b.jpg"}},
        {"banner that is not UTF-8", "template", {"--id", "pupil1", "--banner", "a\xff.jpg"}},
        {"no id", "template", {}},
        {"id without value", "template", {"--id"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = database();
        if (c.content == kNoUsers) {
            // The template's copy has to go first; otherwise notes would be added beside its
            // tables and the file would still have USERS.
            fs::remove(path);
            runSql(path, "CREATE TABLE notes (text TEXT); INSERT INTO notes VALUES ('x');");
        } else if (c.content == "newer") {
            runSql(path, "PRAGMA user_version = 99;");
        } else if (c.content != "template") {
            ASSERT_TRUE(writeTestFile(path, c.content));
        }
        // Read after the case's own preparation, so a difference later can only come from the
        // tool's run.
        const std::string before = fileBytes(path);
        std::vector<std::string> args = {path};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const ToolRun run = provision(args);
        EXPECT_NE(run.exitCode, 0) << run.output;
        // The tool's own prefix shows that it refused with a message; a non-zero exit code alone
        // could also come from a crash.
        EXPECT_NE(run.output.find("miraty-provision: "), std::string::npos) << run.output;
        EXPECT_EQ(fileBytes(path), before);
        // One name in the folder means that no temporary or journal file stayed behind after the
        // refusal.
        EXPECT_EQ(filesInDb(), std::vector<std::string>{"brimo.idf"});
    }
    EXPECT_NE(provision({dir_ + "/missing.idf", "--id", "a1"}).exitCode, 0);
    // SQLite can create a file that is opened but absent, so a mistyped path must not leave a new
    // database there.
    EXPECT_FALSE(fs::exists(dir_ + "/missing.idf"));
}

TEST_F(Provision, ReplacesTheOneUsersRowAndNeverTouchesTests) {
    // A working copy of the first release (schema version 0), whose ids were whole numbers,
    // with two USERS rows and a device's score rows: the app's own steps bring it up to date.
    const std::string path = database(
        "PRAGMA user_version = 0;"
        "DROP TABLE USERS; CREATE TABLE USERS (id INTEGER PRIMARY KEY, name TEXT, banner TEXT);"
        "INSERT INTO USERS VALUES (7, 'Sara', 'old.jpg'), (8, 'x', 'y.jpg');"
        "INSERT INTO TESTS VALUES ('o_f2_i1', '7', '4', 'Thu Dec 31 03:54:25 GMT+0000 2026'),"
        " ('o_f2_i1', '7', '2', 'Fri Jan 1 08:00:00 GMT+0330 2027'), ('r_f1_i3', NULL, '', NULL);");
    // A distinctive mode, so that a file put in place with default permissions would be noticed at
    // the end.
    ASSERT_EQ(::chmod(path.c_str(), 0640), 0);
    // The device's app user owns its working copy; the tool runs as root (where it can).
    const bool root = ::geteuid() == 0;
    // Giving a file to another user needs root, so the ownership part is set up and checked only
    // then; the rest runs for any user.
    if (root) {
        ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
    }
    const std::vector<std::string> tests = rows(path, "TESTS");
    // Exactly the three rows inserted above: the template brings no score rows of its own, and the
    // later comparisons are not between empty lists.
    ASSERT_EQ(tests.size(), 3u);

    // An id with letters would not fit the old INTEGER PRIMARY KEY column, so this also shows that
    // USERS was converted before the id was written. Of the rows 7 and 8 only one remains, with
    // the name and banner of 7.
    ToolRun run = provision({path, "--id", "0042ab"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    // The id keeps its leading zeros; the name and banner of the first row stay.
    EXPECT_EQ(rows(path, "USERS"), std::vector<std::string>{"0042ab|Sara|old.jpg"});
    // The score rows keep the learner id they were written with, '7' or NULL; they are not moved
    // to the new id.
    EXPECT_EQ(rows(path, "TESTS"), tests);

    // The options come in the other order this time, and both values change while the name from
    // the old row still stays.
    run = provision({path, "--banner", "school7.jpg", "--id", "P7"});
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(rows(path, "USERS"), std::vector<std::string>{"P7|Sara|school7.jpg"});
    EXPECT_EQ(rows(path, "TESTS"), tests);
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask drops the file type bits, leaving the permissions set by chmod above.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    if (root) {
        EXPECT_EQ(info.st_uid, 4321u) << "the app's user can still open its database";
        EXPECT_EQ(info.st_gid, 4322u);
    }
    // The file began at version 0, so equality with the template shows that the upgrade ran to its
    // end.
    EXPECT_EQ(queryRows(path, "PRAGMA user_version"), queryRows(kTemplate, "PRAGMA user_version"));
    EXPECT_EQ(filesInDb(), std::vector<std::string>{"brimo.idf"});  // no temporary left
    // A Persian name with its half-space between two letters is a plain file name too.
    const std::string persian = "\u0645\u062f\u0631\u0633\u0647\u200c\u06f7.jpg";
    // The joiner U+200C is accepted here, while the zero-width space U+200B is among the refused
    // banners, so a ban on all invisible characters would break this name.
    ASSERT_EQ(provision({path, "--banner", persian, "--id", "P7"}).exitCode, 0);
    EXPECT_EQ(rows(path, "USERS"), std::vector<std::string>{"P7|Sara|" + persian});
}

TEST_F(Provision, AProvisionedTemplateGivesTheAppItsLearnerAndBanner) {
    // An install tree's template: the app's first start copies it and reads the record.
    const std::string path = database();
    ASSERT_EQ(provision({path, "--id", "pupil0042", "--banner", "school7.jpg"}).exitCode, 0);
    // The template comes first, the working copy second. The working copy's folder is made before
    // initdb(), which needs it to place the copy.
    progress::Database db(path, dir_ + "/storage/db/brimo.idf");
    fs::create_directories(dir_ + "/storage/db");
    db.initdb();
    EXPECT_EQ(db.learnerIdText(), "pupil0042");
    EXPECT_EQ(db.bannerName(), "school7.jpg");
    db.WriteScore("o_f1_i1", "3");
    // The prefix "o_f1_i1|pupil0042|" is 7 + 1 + 9 + 1 = 18 characters long. The score and the
    // date after it are left out, as the date changes with each run.
    EXPECT_EQ(rows(dir_ + "/storage/db/brimo.idf", "TESTS").back().substr(0, 18),
              "o_f1_i1|pupil0042|");
}

// The whole app on a device's provisioned working copy: it shows the school's banner, and its
// report card arrives in the school's PostgreSQL database and on the teachers' page.
TEST_F(Provision, TheAppShowsTheBannerAndItsReportCardReachesTheTeachers) {
    const std::string storage = dir_ + "/storage";
    fs::create_directories(storage + "/db");
    fs::copy_file(kTemplate, storage + "/db/brimo.idf");
    // Here the working copy itself is provisioned, not a template that the app would copy at its
    // first start.
    ASSERT_EQ(provision({storage + "/db/brimo.idf", "--id", "pupil0042", "--banner", "school7.jpg"})
                  .exitCode,
              0);
    ContentFolder content;
    addSharedContent(content);
    // The shared content's own banner is reused under the school's file name, so the app downloads
    // a real picture; addSharedContent() must have run before it can be read.
    const std::string bannerBytes = fileBytes(content.path() + kBannerAddress);
    content.addFile("/panel/storage/pictures/banners/school7.jpg", bannerBytes);
    for (const char* pack : {"/orvane/miraty/tashvigh", "/orvane/miraty/tizer"}) {
        fs::create_directories(storage + pack);
        writeManifestOfFiles(storage + pack, true);
    }
    // Declared before the app, so it is destroyed after it and the service is there for as long as
    // the app may send.
    ServiceRig school(Backend::Postgres);

    AppFixture::Options options;
    options.contentDir = content.path();
    options.storageDir = storage;
    options.reportServer = school.address();
    AppFixture app(options);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    EXPECT_TRUE(app.traced("Banner : school7.jpg"));
    // The banner named in the database is fetched exactly once, and the splash then uses the copy
    // in the app's storage.
    EXPECT_EQ(app.servers()->requestCount("/panel/storage/pictures/banners/school7.jpg"), 1);
    EXPECT_EQ(app.app().startup().splashPath(), app.storagePath("banner/school7.jpg"));

    // The score is written directly instead of playing a lesson; the report card below is built
    // from this database.
    app.app().database().WriteScore("ej_f1_i1", "4");
    ASSERT_TRUE(app.tap("karnameh"));
    ASSERT_EQ(app.label(), "karnameh");
    ASSERT_TRUE(app.tap("sendscore_bt"));
    // Sending goes on while the app runs, so wait for the stored card instead of expecting it
    // right after the tap.
    ASSERT_TRUE(app.waitUntil([&] { return school.stored().size() == 1; }));
    const auto stored = school.stored();
    EXPECT_EQ(stored[0].learnerId, "pupil0042");
    // The first value is the 4 just written, and the second lesson, which has no score, is sent as
    // 0.
    EXPECT_EQ(stored[0].values.substr(0, 4), "4,0,");  // social studies lesson 1 comes first
    EXPECT_EQ(stored[0].grade, "miraty");
    auto page = school.client()->Get("/teachers/learner?id=pupil0042",
                                     {{"Authorization", std::string("Bearer ") + kTeacherSecret}});
    ASSERT_TRUE(page);
    // The score 4 has to come out as the table cell of class g4 with its Persian wording, which
    // ties the page to the value written in the app.
    EXPECT_NE(page->body.find("<td class=\"g4\">خیلی خوب</td>"), std::string::npos);
}

}  // namespace
}  // namespace miraty::test
