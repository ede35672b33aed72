// miraty-report-server: takes the pupils' report cards and shows them to their teachers.
#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <iostream>
#include <string>
#include <vector>

#include "report_service.h"
#include "teacher_access.h"

namespace {

using namespace miraty::reportserver;

constexpr const char* kUsage =
    "usage: miraty-report-server --listen HOST:PORT --database DB [--config FILE]\n"
    "       miraty-report-server --hash-password [--iterations N] < secret\n"
    "  --listen HOST:PORT  where the pupils' apps post their report cards (plain http)\n"
    "  --database DB       an SQLite file (made when missing) or a PostgreSQL connection\n"
    "                      string postgresql://USER@HOST:PORT/DATABASE\n"
    "  --config FILE       teachers' password hashes and https for the teachers' pages\n"
    "  --hash-password     reads one line (a password or token) and prints the\n"
    "                      configuration line that lets it open the teachers' pages\n";

int usageError(const std::string& why) {
    std::cerr << "miraty-report-server: " << why << "\n" << kUsage;
    return 2;
}

struct Arguments {
    std::string listen, database, config;
    bool hashPassword = false;
    int iterations = kDefaultIterations;
};

int hashPassword(int iterations) {
    std::string secret;
    std::getline(std::cin, secret);
    if (secret.empty()) {
        std::cerr << "miraty-report-server: no secret on standard input\n";
        return 1;
    }
    std::cout << "teacher_password = " << hashSecret(secret, iterations) << "\n";
    return 0;
}

int serve(const Arguments& args) {
    const auto listen = parseListenAddress(args.listen);
    if (!listen)
        return usageError("--listen must be HOST:PORT");
    std::string error;
    ServiceConfig config;
    if (!args.config.empty()) {
        auto read = readServiceConfig(args.config, &error);
        if (!read) {
            std::cerr << "miraty-report-server: " << error << "\n";
            return 1;
        }
        config = std::move(*read);
    }
    auto database = openReportDatabase(args.database, &error);
    if (!database) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    ReportService service(*database, config);
    if (!service.start(*listen, &error)) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    std::cout << "report cards: http://" << listen->host << ":" << service.port()
              << "/sendkarnameh.php\nteachers' pages: "
              << (config.https() ? "https://" + config.httpsListen->host + ":" +
                                       std::to_string(service.httpsPort())
                                 : "http://" + listen->host + ":" + std::to_string(service.port()))
              << "/teachers"
              << (config.teacherSecretHashes.empty() ? " (closed: no teacher_password)" : "")
              << "\ndatabase: " << (isPostgresAddress(args.database) ? "PostgreSQL" : args.database)
              << ", schema step " << database->schemaVersion() << std::endl;

    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    int received = 0;
    sigwait(&signals, &received);
    service.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // The server threads inherit this mask, so only sigwait() sees the signals.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    const std::vector<std::string> list(argv + 1, argv + argc);
    Arguments args;
    for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string& flag = list[i];
        if (flag == "--help" || flag == "-h") {
            std::cout << kUsage;
            return 0;
        }
        if (flag == "--hash-password") {
            args.hashPassword = true;
            continue;
        }
        if (i + 1 >= list.size())
            return usageError(flag + " needs a value");
        const std::string& value = list[++i];
        if (flag == "--listen") {
            args.listen = value;
        } else if (flag == "--database") {
            args.database = value;
        } else if (flag == "--config") {
            args.config = value;
        } else if (flag == "--iterations") {
            try {
                args.iterations = std::stoi(value);
            } catch (...) {
                args.iterations = 0;
            }
            if (args.iterations < 1000 || args.iterations > 10000000)
                return usageError("--iterations must be 1000 to 10000000");
        } else {
            return usageError("unknown argument " + flag);
        }
    }
    if (args.hashPassword)
        return hashPassword(args.iterations);
    if (args.listen.empty() || args.database.empty())
        return usageError("--listen and --database are required");
    return serve(args);
}
