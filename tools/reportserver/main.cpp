// miraty-report-server: takes the pupils' report cards and shows them to their teachers.

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/arguments.h"
#include "common/stop_signals.h"
#include "report_service.h"
#include "roster_file.h"
#include "teacher_access.h"

namespace {

using namespace miraty::reportserver;

struct Settings {
    std::string listen, database, config, roster;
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

// Replaces the roster in the database with the file's learners, or changes nothing.
int loadRoster(const Settings& args) {
    std::ifstream in(args.roster);
    if (!in) {
        std::cerr << "miraty-report-server: cannot read " << args.roster << "\n";
        return 1;
    }
    const RosterRead read = readRoster(in);
    if (!read.problems.empty()) {
        constexpr std::size_t kShown = 20;
        for (std::size_t i = 0; i < std::min(read.problems.size(), kShown); ++i)
            std::cerr << args.roster << ": " << read.problems[i] << "\n";
        if (read.problems.size() > kShown)
            std::cerr << "... and " << read.problems.size() - kShown << " more\n";
        std::cerr << "miraty-report-server: the roster was not loaded\n";
        return 1;
    }
    std::string error;
    auto database = openReportDatabase(args.database, &error);
    if (!database || !database->replaceRoster(read.entries, &error)) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    std::cout << "roster loaded: " << read.entries.size()
              << (read.entries.size() == 1 ? " learner" : " learners") << std::endl;
    return 0;
}

int serve(const Settings& args) {
    const auto listen = parseListenAddress(args.listen);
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

    miraty::tools::waitForStopSignal();
    service.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    miraty::tools::blockStopSignals();

    Settings args;
    miraty::tools::Arguments parser(
        "miraty-report-server",
        "Takes the pupils' report cards and shows them to their teachers.\n"
        "With --hash-password it reads one line (a password or token) and prints the\n"
        "configuration line that lets it open the teachers' pages.");
    parser
        .value("--listen", "HOST:PORT",
               "where the pupils' apps post their report cards (plain http)",
               [&](const std::string& value) {
                   args.listen = value;
                   return parseListenAddress(value).has_value();
               })
        .value("--database", "DB",
               "an SQLite file (made when missing) or a PostgreSQL connection string\n"
               "                          postgresql://USER@HOST:PORT/DATABASE",
               args.database)
        .value("--config", "FILE", "teachers' password hashes, https for the teachers' pages",
               args.config)
        .value("--load-roster", "CSV",
               "replace the roster (id,name,class lines) in the database, then exit", args.roster)
        .toggle("--hash-password", "print the configuration line for a secret read from stdin",
                args.hashPassword)
        .value("--iterations", "N", "PBKDF2 rounds of --hash-password (600000)",
               [&](const std::string& value) {
                   const auto n = miraty::tools::wholeNumber(value, 1000, 10000000);
                   args.iterations = n.value_or(0);
                   return n.has_value();
               });
    if (auto status = parser.parseOrExit(argc, argv))
        return *status;
    if (args.hashPassword)
        return hashPassword(args.iterations);
    if (!args.roster.empty()) {
        if (args.database.empty()) {
            std::cerr << "miraty-report-server: --load-roster needs --database\n";
            return 2;
        }
        return loadRoster(args);
    }
    if (args.listen.empty() || args.database.empty()) {
        std::cerr << "miraty-report-server: --listen and --database are required\n"
                  << parser.usage();
        return 2;
    }
    return serve(args);
}
