// The app's real program started twice on one storage: the second copy asks the open one to
// come forward, tells the pupil that Miraty is already open and ends without touching the
// storage; a copy killed with SIGKILL
// leaves nothing that stops the next start, and the pupil's scores stay whole throughout.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

#include "support/broken_databases.h"
#include "support/processes.h"
#include "support/sql_files.h"
#include "support/test_servers.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Every file under root with its size and time of last change: what a write would alter.
std::map<std::string, std::string> snapshot(const std::string& root) {
    std::map<std::string, std::string> files;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string name = fs::relative(it->path(), root).string();
        if (it->is_regular_file()) {
            files[name] = std::to_string(it->file_size()) + "@" +
                          std::to_string(it->last_write_time().time_since_epoch().count());
        } else {
            files[name] = "folder";
        }
    }
    return files;
}

// The app's program on the storage folder, headless, its pictures in shots and its log beside.
class AppProcess {
  public:
    AppProcess(const std::string& storage, const std::string& dir)
        : log_(dir + "/app.log"), process_(command(storage, dir), log_) {}
    ChildProcess& process() { return process_; }
    std::string log() const { return readFile(log_); }

    // Waits until the log holds text (or the program ended); true when it does.
    bool waitFor(const std::string& text, int seconds = 60) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (Clock::now() < end) {
            if (log().find(text) != std::string::npos)
                return true;
            if (!process_.running())
                return log().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }
    // Waits for the program to end by itself; false when it still runs after seconds.
    bool waitForEnd(int seconds) {
        const auto end = Clock::now() + std::chrono::seconds(seconds);
        while (process_.running() && Clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        return !process_.running();
    }

  private:
    static std::vector<std::string> command(const std::string& storage, const std::string& dir) {
        std::vector<std::string> argv = {"/usr/bin/env", "QT_QPA_PLATFORM=offscreen",
                                         "MIRATY_STORAGE_DIR=" + storage,
                                         "MIRATY_SCREENSHOT_DIR=" + dir + "/shots"};
        for (const std::string& word : startable({MIRATY_APP}))
            argv.push_back(word);
        return argv;
    }
    std::string log_;
    ChildProcess process_;
};

TEST(DoubleLaunch, TheSecondCopyEndsWithoutTouchingTheStorage) {
    const std::string root = makeTemporaryDir("miraty-double-launch");
    const std::string storage = root + "/storage";
    putScoreDatabase(storage + "/db/brimo.idf", 300);
    for (const char* dir : {"/first", "/second", "/third"})
        fs::create_directories(root + dir);

    AppProcess first(storage, root + "/first");
    ASSERT_TRUE(first.waitFor("-maina.png")) << first.log();
    // The first copy rests on its main menu: nothing of the storage changes from here on.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    const auto before = snapshot(storage);
    {
        AppProcess second(storage, root + "/second");
        ASSERT_TRUE(second.waitForEnd(30)) << second.log();
        EXPECT_EQ(second.process().exitCode(), 0) << second.log();
        EXPECT_NE(second.log().find("Miraty is already open on this storage"), std::string::npos)
            << second.log();
        EXPECT_TRUE(fs::exists(root + "/second/shots/already-open.png"))
            << "the pupil is told on screen";
        EXPECT_EQ(second.log().find("-maina.png"), std::string::npos) << "no main menu";
        EXPECT_EQ(second.log().find("the open copy did not answer"), std::string::npos);
    }
    EXPECT_TRUE(first.waitFor("another copy was started on this storage: this one comes forward"))
        << "the open copy was asked to come forward";
    EXPECT_EQ(snapshot(storage), before) << "the second copy wrote nothing";
    EXPECT_TRUE(first.process().running());

    // Killed with SIGKILL, the first copy leaves no lock behind.
    first.process().stop(SIGKILL);
    AppProcess third(storage, root + "/third");
    ASSERT_TRUE(third.waitFor("-maina.png")) << third.log();
    EXPECT_EQ(third.log().find("already open"), std::string::npos);
    third.process().stop();
    EXPECT_EQ(queryRows(storage + "/db/brimo.idf", "SELECT count(*) FROM TESTS"),
              std::vector<std::string>{"300"});
    fs::remove_all(root);
}

}  // namespace
}  // namespace miraty::test
