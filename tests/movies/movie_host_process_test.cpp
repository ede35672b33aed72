// The app's side of a movie host process, against real processes (a shell playing the host):
// lines both ways, and every way a host ends named: by itself, crashed, silent past its answer
// limit, chattering without answering, grown past its memory limit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/qt/movie_host/host_process.h"

namespace miraty {
namespace {

using platform::qt::MovieHostEnd;
using platform::qt::MovieHostLimits;
using platform::qt::MovieHostProcess;
using How = MovieHostEnd::How;

struct HostRun {
    std::vector<std::string> lines;
    MovieHostEnd end;
    std::string reason;
};

bool answersOnly(std::string_view line) {
    return line != "chatter";
}

HostRun runHost(const std::string& script, MovieHostLimits limits) {
    MovieHostProcess host({"/bin/sh", "-c", script}, limits, answersOnly);
    HostRun run;
    if (host.start()) {
        while (auto line = host.next()) {
            if (*line == "ask")
                host.send("question");
            else if (run.lines.size() < 10)
                run.lines.push_back(*line);
        }
    }
    run.end = host.end();
    run.reason = run.end.reason(limits);
    return run;
}

TEST(MovieHostProcessTest, EveryEndOfAHostIsNamed) {
    MovieHostLimits quick;
    quick.answerMs = 400;
    quick.memoryBytes = std::size_t{96} << 20;
    struct Case {
        const char* what;
        std::string script;
        How how;
        std::string reason;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"ends by itself", "echo one >&3; echo two >&3", How::Exited, "", {"one", "two"}},
        {"answers what it is sent",
         "echo ask >&3; read q <&3; echo \"got $q\" >&3",
         How::Exited,
         "",
         {"got question"}},
        {"exits with a status",
         "echo one >&3; exit 4",
         How::Exited,
         "the movie host exited with status 4",
         {"one"}},
        {"crashes", "echo one >&3; kill -SEGV $$", How::Crashed, "crashed (signal 11, ", {"one"}},
        {"falls silent",
         "echo one >&3; sleep 30",
         How::NoAnswer,
         "killed: no answer within 400 ms",
         {"one"}},
        {"chatters without answering",
         "echo one >&3; while :; do echo chatter >&3; done",
         How::NoAnswer,
         "killed: no answer within 400 ms",
         {"one"}},
        {"never speaks", "sleep 30", How::NoAnswer, "killed: no answer within 400 ms", {}},
    };
    for (const Case& c : cases) {
        const HostRun run = runHost(c.script, quick);
        EXPECT_EQ(run.end.how, c.how) << c.what;
        EXPECT_EQ(run.reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << run.reason;
        // What the host said before it ended comes through, in order.
        std::vector<std::string> first = run.lines;
        first.resize(std::min(first.size(), c.lines.size()));
        EXPECT_EQ(first, c.lines) << c.what;
        if (c.how == How::Exited) {
            EXPECT_EQ(run.lines.size(), c.lines.size()) << c.what;
        }
        EXPECT_LT(run.end.seconds, 10.0) << c.what;
    }
}

TEST(MovieHostProcessTest, AHostPastItsMemoryLimitIsKilled) {
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "no python3 to grow a host's memory with";
    MovieHostLimits limits;
    limits.memoryBytes = std::size_t{64} << 20;
    const HostRun run = runHost(
        "echo one >&3; exec /usr/bin/python3 -c 'import time\nb = bytearray(256 << 20)\n"
        "time.sleep(30)'",
        limits);
    EXPECT_EQ(run.end.how, How::OverMemory) << run.reason;
    EXPECT_EQ(run.reason, "killed: over its memory limit of 64 MiB");
    EXPECT_GT(run.end.peakBytes, limits.memoryBytes);
}

TEST(MovieHostProcessTest, AProgramThatCannotRunEndsAsAnExitAndStopKillsARunningHost) {
    MovieHostProcess missing({"/nonexistent/miraty-movie-host"}, {});
    ASSERT_TRUE(missing.start());
    EXPECT_FALSE(missing.next());
    EXPECT_EQ(missing.end().how, How::Exited);
    EXPECT_EQ(missing.end().exitCode, 127);

    MovieHostProcess running({"/bin/sh", "-c", "echo one >&3; sleep 30"}, {});
    ASSERT_TRUE(running.start());
    EXPECT_EQ(running.next().value_or(""), "one");
    running.stop();
    EXPECT_EQ(running.end().how, How::Stopped);
    EXPECT_EQ(running.end().reason({}), "");
    EXPECT_FALSE(running.send("anything"));
}

}  // namespace
}  // namespace miraty
