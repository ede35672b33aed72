/*
 * Starts programs for tests with fork and execv, either to completion with their output collected
 * or as children that a test can poll and stop. Both ways go through spawn(), which first turns
 * the command into one this machine can start, under an emulator if needed. Wait statuses are kept
 * raw and decoded on request, and a child is forgotten as soon as it has been reaped, so its
 * process id is not signalled or waited for again.
 */
#include "support/processes.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "platform/qt/movie_host/host_launcher.h"

namespace miraty::test {
namespace {

// The emulator command of a cross build's tests, split at "|"; empty for native ones.
std::vector<std::string> emulator() {
    std::vector<std::string> words;
#ifdef MIRATY_TARGET_EMULATOR
    std::stringstream list(MIRATY_TARGET_EMULATOR);
    for (std::string word; std::getline(list, word, '|');)
        words.push_back(word);
#endif
    return words;
}

// A program that runs emulated starts its own movie hosts through the same emulator: it finds
// the emulator's words in MIRATY_EMULATOR, set here once for this test and everything it starts
// (the linux-arm64 test preset sets it too).
void offerEmulator(const std::vector<std::string>& words) {
    static std::once_flag once;
    // The final 0 lets a value already in the environment win. The words are joined with spaces:
    // "a|b" in the build's setting arrives here as two words and becomes "a b".
    std::call_once(once, [&words] {
        std::string value;
        for (const std::string& word : words)
            value += (value.empty() ? "" : " ") + word;
        ::setenv(platform::qt::kEmulatorVariable, value.c_str(), 0);
    });
}

// Starts argv with standard output and error on fd; -1 when fork fails.
pid_t spawn(const std::vector<std::string>& command, int fd) {
    // Built before the fork: the variable startable() may set is then inherited, and the child has
    // only system calls left to make. argv must outlive args, which points into its strings.
    const std::vector<std::string> argv = startable(command);
    std::vector<char*> args;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(fd, 1);
        ::dup2(fd, 2);
        // Reading standard input gives end of file at once, so a program cannot wait for the
        // terminal.
        const int devnull = ::open("/dev/null", O_RDONLY);
        ::dup2(devnull, 0);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    return pid;
}

int exitCodeOf(int status) {
    // An exit with 3 gives 3; an end by signal gives -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

std::vector<std::string> startable(const std::vector<std::string>& argv) {
    const std::vector<std::string> words = emulator();
    if (!words.empty())
        offerEmulator(words);
    return platform::qt::launchCommand(argv, words);
}

std::string shellProgram(const std::string& path) {
    std::string line;
    // Each word gets its own quotes, so a path with spaces stays one argument: words a and b give
    // 'a' 'b'.
    for (const std::string& word : startable({path}))
        line += (line.empty() ? "'" : " '") + word + "'";
    return line;
}

ToolRun runTool(const std::vector<std::string>& argv) {
    int pipes[2];
    ToolRun run;
    if (::pipe2(pipes, O_CLOEXEC) != 0)
        return run;
    // The parent's write end is closed right after this, or the read loop would never see the end
    // of the output.
    const pid_t pid = spawn(argv, pipes[1]);
    ::close(pipes[1]);
    char buffer[4096];
    ssize_t n;
    // The output is drained before the wait; a program that fills the pipe would otherwise block
    // and never end.
    while ((n = ::read(pipes[0], buffer, sizeof buffer)) > 0)
        run.output.append(buffer, static_cast<std::size_t>(n));
    ::close(pipes[0]);
    int status = 0;
    // The test of pid matters: waitpid with -1 would wait for any child of the test.
    if (pid > 0 && ::waitpid(pid, &status, 0) == pid)
        run.exitCode = exitCodeOf(status);
    return run;
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv, const std::string& logPath)
    : log_(logPath) {
    const int fd = ::open(logPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    // The child has its own copies of the descriptor, so the parent can close this one at once.
    pid_ = spawn(argv, fd);
    ::close(fd);
}

ChildProcess::~ChildProcess() {
    stop();
}

bool ChildProcess::running() {
    if (pid_ <= 0)
        return false;
    // WNOHANG answers 0 while the child lives. Its end is reported only once, so status_ keeps it
    // for the later questions.
    if (::waitpid(pid_, &status_, WNOHANG) == pid_) {
        pid_ = -1;
        return false;
    }
    return true;
}

int ChildProcess::stop(int signal) {
    if (running()) {
        ::kill(pid_, signal);
        // The child gets five seconds to end by itself, polled every 5 ms, before SIGKILL, which
        // it cannot ignore; the wait after that may therefore block.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (running() && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        if (running()) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status_, 0);
            pid_ = -1;
        }
    }
    // For a child that had already ended, no signal is sent and this is the code of that earlier
    // end.
    return exitCodeOf(status_);
}

int freePort() {
    const int sock = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // Port 0 in the address lets the system choose; getsockname tells which one it took. If either
    // call fails, the answer is 0.
    if (::bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(sock);
    return port;
}

}  // namespace miraty::test
