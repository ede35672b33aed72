// The walls a movie host enters once Qt is up, tried from inside by a program that enters them
// the same way: every call they are there to refuse is refused, and what the host needs of
// itself is not. An emulated run (a cross build's tests) cannot enter some of them; it says
// which it could not test.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "support/processes.h"

namespace miraty {
namespace {

// An abstract unix socket of the test's, listening (as the session bus does).
class AbstractSocket {
  public:
    explicit AbstractSocket(const std::string& name) : fd_(::socket(AF_UNIX, SOCK_STREAM, 0)) {
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::memcpy(at.sun_path + 1, name.data(), name.size());
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        listening_ =
            ::bind(fd_, reinterpret_cast<sockaddr*>(&at), length) == 0 && ::listen(fd_, 4) == 0;
    }
    ~AbstractSocket() { ::close(fd_); }
    bool listening() const { return listening_; }

  private:
    int fd_;
    bool listening_ = false;
};

std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(MovieHostWalls, EveryCallTheyRefuseIsRefused) {
    const std::string name = "miraty-walls-" + std::to_string(::getpid());
    AbstractSocket socket(name);
    ASSERT_TRUE(socket.listening());
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::vector<std::string> refused;  // every one of these
    };
    const std::vector<Case> cases = {
        {"the seccomp filter on top of Landlock",
         {name},
         {"a UDP socket", "a TCP socket", "a unix socket", "a netlink socket", "a socket pair",
          "running a program", "tracing the test", "reading the test's memory",
          "writing the test's memory", "signalling the test", "signalling every process",
          "signalling a thread of the test", "a queued signal to the test",
          "a signal through a process descriptor", "changing its personality",
          "the kernel's key rings", "io_uring"}},
        {"Landlock's scoping alone",
         {"--landlock", name},
         {"the test's abstract unix socket", "signalling the test"}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> argv{MIRATY_WALL_PROBE};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const test::ToolRun run = test::runTool(argv);
        const std::vector<std::string> lines = linesOf(run.output);
        const auto has = [&lines](const std::string& line) {
            for (const std::string& l : lines)
                if (l == line)
                    return true;
            return false;
        };
        std::string untested;
        for (const std::string& line : lines) {
            EXPECT_NE(line.rfind("ALLOWED: ", 0), 0u) << c.what << ": " << line;
            EXPECT_NE(line.rfind("BROKEN: ", 0), 0u) << c.what << ": " << line;
            if (line.rfind("untested: ", 0) == 0)
                untested = line;
        }
        if (!untested.empty()) {
            // Only where the walls cannot be entered at all: under a cross build's emulator.
#ifdef MIRATY_TARGET_EMULATOR
            std::cout << "[ emulated ] " << c.what << ": " << untested << "\n";
            continue;
#else
            ADD_FAILURE() << c.what << ": " << untested;
            continue;
#endif
        }
        for (const std::string& what : c.refused)
            EXPECT_TRUE(has("refused: " + what)) << c.what << ": " << what << "\n" << run.output;
        if (c.args.size() == 1) {
            EXPECT_TRUE(has("works: signalling itself")) << run.output;
        }
    }
}

}  // namespace
}  // namespace miraty
