// miraty-devserver: the local download, content and report server for development.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <iostream>

#include "command_line.h"
#include "deployment_files.h"
#include "dev_server.h"

namespace {

using namespace miraty::devserver;

CommandLine defaults() {
    CommandLine cl;
    cl.server.contentDir = MIRATY_DEVSERVER_CONTENT_DIR;
    cl.server.stateDir = MIRATY_DEVSERVER_STATE_DIR;
    cl.installDir = MIRATY_DEVSERVER_INSTALL_DIR;
    cl.movieExtension = ".mmv";
    return cl;
}

int run(const CommandLine& cl) {
    DevServer server(cl.server);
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
    const auto digests = contentDigests(cl.server.contentDir, &error);
    if (!digests)
        std::cerr << "miraty-devserver: " << error << "\n";
    if (!writeDeploymentFiles(cl.installDir, values, digests, &error)) {
        std::cerr << "miraty-devserver: " << error << "\n";
        return 1;
    }
    std::cout << "download and content server " << server.downloadServer()
              << (cl.server.openHttps ? "" : " (closed)") << "\nreport server "
              << server.reportServer() << "  (received reports: " << server.reportServer()
              << "/reports)\nserving " << cl.server.contentDir << "\ndeployment written to "
              << cl.installDir << "/deploy (" << (digests ? digests->size() : 0)
              << " digests)\nCtrl+C ends the server." << std::endl;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    int received = 0;
    sigwait(&signals, &received);
    server.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The listener threads inherit this mask, so only sigwait() sees the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    std::string error;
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
