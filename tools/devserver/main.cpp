// miraty-devserver: the local download, content and report server for development.
#include <cstdlib>
#include <filesystem>
#include <iostream>

#include "command_line.h"
#include "common/stop_signals.h"
#include "deployment_files.h"
#include "dev_server.h"

namespace {

using namespace miraty::devserver;

// The folder of this executable, so the defaults hold wherever the tree is installed.
std::filesystem::path executableDir() {
    // The error_code overload reports an unreadable link through ec instead of throwing, and the
    // working directory then stands in for the executable's folder.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::filesystem::current_path() : exe.parent_path();
}

// $XDG_STATE_HOME/miraty-devserver, else ~/.local/state/miraty-devserver.
std::string defaultStateDir() {
    // Just an absolute path counts: an unset, empty or relative value falls through to HOME, and
    // from there to a folder under the working directory.
    if (const char* state = std::getenv("XDG_STATE_HOME"); state && *state == '/')
        return std::string(state) + "/miraty-devserver";
    if (const char* home = std::getenv("HOME"); home && *home == '/')
        return std::string(home) + "/.local/state/miraty-devserver";
    return (std::filesystem::current_path() / "miraty-devserver-state").string();
}

// Starting values for parseCommandLine(). lexically_normal() folds ".." steps as text, so /a/b
// joined with ../c becomes /a/c without touching the disk, and the folders need not exist yet.
CommandLine defaults() {
    const std::filesystem::path bin = executableDir();
    CommandLine cl;
    cl.server.contentDir = (bin / MIRATY_DEVSERVER_CONTENT_FROM_BIN).lexically_normal().string();
    cl.server.stateDir = defaultStateDir();
    cl.installDir = (bin / MIRATY_INSTALL_DIR_FROM_BIN).lexically_normal().string();
    cl.movieExtension = ".mmv";
    return cl;
}

// Runs the server until a stop signal. Returns 1 when it cannot start or the deployment cannot be
// written, 0 after an orderly stop.
int run(const CommandLine& cl) {
    DevServer server(cl.server);
    // The switches are in place before start(), so the very first request already meets them.
    for (const FaultFlag& f : cl.faults)
        server.faults().update(f.path, [&](PathFaults& p) { p = f.faults; });
    std::string error;
    if (!server.start(&error)) {
        std::cerr << "miraty-devserver: " << error << "\n";
        return 1;
    }
    const DeploymentValues values{server.downloadServer(), server.downloadServer(),
                                  server.reportServer(), cl.movieExtension,
                                  server.certificates().caCertificate};
    // Missing digests are not fatal: the error is printed, the empty optional is passed on to the
    // writer, and the summary below counts 0 digests.
    const auto digests = contentDigests(cl.server.contentDir, &error);
    if (!digests)
        std::cerr << "miraty-devserver: " << error << "\n";
    // An empty deployDir selects the install directory, and the summary must name the same target,
    // hence its matching test on deployDir.
    const bool written = cl.deployDir.empty()
                             ? writeDeploymentFiles(cl.installDir, values, digests, &error)
                             : writeDeploymentFolder(cl.deployDir, values, digests, &error);
    if (!written) {
        std::cerr << "miraty-devserver: " << error << "\n";
        return 1;
    }
    std::cout << "download and content server " << server.downloadServer()
              << (cl.server.openHttps ? "" : " (closed)") << "\nreport server "
              << server.reportServer() << "  (received reports: " << server.reportServer()
              << "/reports)\nserving " << cl.server.contentDir << "\ndeployment written to "
              << (cl.deployDir.empty() ? cl.installDir + "/deploy" : cl.deployDir) << " ("
              << (digests ? digests->size() : 0) << " digests)\nCtrl+C ends the server."
              << std::endl;

    miraty::tools::waitForStopSignal();
    server.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before run() creates the server: a new thread inherits the signal mask of the
    // thread that starts it, so blocking later would leave server threads open to the signals
    // waitForStopSignal() waits for.
    miraty::tools::blockStopSignals();

    std::string error;
    // The program name is skipped. A refused command line ends with 2 and the usage on stderr,
    // while a request for help prints it on stdout and ends with 0.
    const auto cl = parseCommandLine({argv + 1, argv + argc}, defaults(), &error);
    if (!cl) {
        std::cerr << "miraty-devserver: " << error << "\n" << usage();
        return 2;
    }
    if (cl->help) {
        std::cout << usage();
        return 0;
    }
    return run(*cl);
}
