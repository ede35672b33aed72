// Enters a movie host's walls the way the host does (Qt up first, then Landlock and, unless
// "--landlock", the seccomp filter), then tries each thing they refuse and prints one line for
// each: "refused: WHAT", "ALLOWED: WHAT", or "untested: WHAT (why)", and "works: WHAT" (or
// "BROKEN: WHAT") for what the host needs of itself. Its argument: the test's
// abstract unix socket name, which it must not reach.
//   movie_wall_probe [--landlock] NAME
#include <linux/io_uring.h>
#include <linux/keyctl.h>
#include <signal.h>
#include <sys/personality.h>
#include <sys/ptrace.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QQuickWindow>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>

#include "platform/qt/movie_host/host_filter.h"
#include "platform/qt/movie_host/host_walls.h"

namespace {

// Each line goes out at once: a sanitizer build's leak check at the end (which needs the tracing
// the filter refuses) ends the probe without flushing.
void report(const char* what, bool refused) {
    std::printf("%s: %s\n", refused ? "refused" : "ALLOWED", what);
    std::fflush(stdout);
}

bool failed(long result) {
    return result < 0 && (errno == EPERM || errno == EACCES);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace miraty::platform::qt;
    const bool landlockOnly = argc > 2 && std::strcmp(argv[1], "--landlock") == 0;
    const std::string name = argc > 1 ? argv[argc - 1] : "miraty-probe";
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);
    const std::string walls = enterMovieHostWalls();
    if (!walls.empty())
        std::printf("walls: %s\n", walls.c_str());
    const std::string filter = landlockOnly ? "not entered" : enterMovieHostFilter();
    if (!filter.empty())
        std::printf("filter: %s\n", filter.c_str());
    std::fflush(stdout);
    const pid_t test = ::getppid();

    if (landlockOnly) {
        // Landlock's scoping alone: the test's abstract socket and the test itself.
        if (walls.find("scope") != std::string::npos ||
            walls.find("Landlock") != std::string::npos) {
            std::printf("untested: the abstract unix socket and signals (%s)\n", walls.c_str());
            std::fflush(stdout);
            return 0;
        }
        const int s = ::socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un at{};
        at.sun_family = AF_UNIX;
        std::memcpy(at.sun_path + 1, name.data(), std::min(name.size(), sizeof at.sun_path - 2));
        const auto length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
        report("the test's abstract unix socket",
               failed(::connect(s, reinterpret_cast<sockaddr*>(&at), length)));
        report("signalling the test", failed(::kill(test, 0)));
        return 0;
    }
    if (!filter.empty()) {
        std::printf("untested: the seccomp filter (%s)\n", filter.c_str());
        std::fflush(stdout);
        return 0;
    }
    report("a UDP socket", failed(::socket(AF_INET, SOCK_DGRAM, 0)));
    report("a TCP socket", failed(::socket(AF_INET6, SOCK_STREAM, 0)));
    report("a unix socket", failed(::socket(AF_UNIX, SOCK_STREAM, 0)));
    report("a netlink socket", failed(::socket(AF_NETLINK, SOCK_RAW, 0)));
    int pair[2];
    report("a socket pair", failed(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair)));
    char* const none[] = {nullptr};
    report("running a program", failed(::execve("/bin/true", none, none)));
    report("tracing the test", failed(::ptrace(PTRACE_ATTACH, test, nullptr, nullptr)));
    char byte = 0;
    iovec local{&byte, 1}, remote{&byte, 1};
    report("reading the test's memory", failed(::process_vm_readv(test, &local, 1, &remote, 1, 0)));
    report("writing the test's memory",
           failed(::process_vm_writev(test, &local, 1, &remote, 1, 0)));
    report("signalling the test", failed(::kill(test, 0)));
    report("signalling every process", failed(::kill(-1, 0)));
    report("signalling a thread of the test", failed(::syscall(SYS_tgkill, test, test, 0)));
    siginfo_t info{};
    info.si_code = SI_QUEUE;
    report("a queued signal to the test",
           failed(::syscall(SYS_rt_sigqueueinfo, test, SIGCHLD, &info)));
    report("a signal through a process descriptor", failed(::syscall(SYS_pidfd_open, test, 0)));
    report("changing its personality", failed(::personality(PER_LINUX32)));
    report("the kernel's key rings",
           failed(::syscall(SYS_keyctl, KEYCTL_GET_KEYRING_ID, KEY_SPEC_SESSION_KEYRING, 0)));
    io_uring_params params{};
    report("io_uring", failed(::syscall(SYS_io_uring_setup, 1, &params)));
    // What the host itself needs still works.
    std::printf("%s: signalling itself\n", ::kill(::getpid(), 0) == 0 ? "works" : "BROKEN");
    std::fflush(stdout);
    return 0;
}
