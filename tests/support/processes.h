#pragma once
// Real processes for the tests: the installed tools run as an operator runs them, and
// servers (the report service, chromedriver) run as children that the test ends.
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>
#include <vector>

namespace miraty::test {

struct ToolRun {
    int exitCode = -1;   // -1 when the program did not exit normally
    std::string output;  // standard output and standard error together
};

// argv as this machine can start it. In a cross build's tests (MIRATY_TARGET_EMULATOR, the build's
// emulator command) a program built for the same machine as this test runs under the emulator
// (platform/qt/movie_host/host_launcher.h, as the app starts its movie hosts), and this test and
// what it starts get MIRATY_EMULATOR; the build machine's own programs and scripts run as they
// are. Elsewhere argv unchanged.
std::vector<std::string> startable(const std::vector<std::string>& argv);

// The same for a shell command line: the program path, quoted, with its emulator if it needs one.
std::string shellProgram(const std::string& path);

// Runs argv[0] (a path) with these arguments to its end.
ToolRun runTool(const std::vector<std::string>& argv);

// A program running beside the test, its output going to logPath. The destructor sends
// SIGTERM and waits (at most a few seconds, then SIGKILL).
class ChildProcess {
  public:
    ChildProcess(const std::vector<std::string>& argv, const std::string& logPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool running();
    // Sends the signal and waits for the end; the exit code, or -1 for a signal.
    int stop(int signal = SIGTERM);
    pid_t pid() const { return pid_; }
    // Once it has ended: the signal that ended it, 0 when it exited by itself.
    int endSignal() const { return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0; }
    // Once it has ended: its exit code, -1 when a signal ended it.
    int exitCode() const { return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1; }
    const std::string& logPath() const { return log_; }

  private:
    pid_t pid_ = -1;
    int status_ = 0;
    std::string log_;
};

// A free TCP port on 127.0.0.1 (bound and released).
int freePort();

}  // namespace miraty::test
