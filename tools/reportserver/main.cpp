// miraty-report-server: takes the pupils' report cards and shows them to their teachers.

#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "common/arguments.h"
#include "common/stop_signals.h"
#include "connection_guard.h"
#include "report_service.h"
#include "roster_file.h"
#include "service_log.h"
#include "teacher_access.h"

namespace {

using namespace miraty::reportserver;

// The command line as main's parser fills it in. The defaults of teacher and iterations stand when
// their options are not given, so hashPassword() and newToken() can use both without a check of
// their own.
struct Settings {
    std::string listen, database, config, roster;
    std::string teacher = kDefaultAccount;
    bool hashPassword = false, newToken = false;
    int iterations = kDefaultIterations;
};

// One line from standard input; on a terminal after a prompt on standard error (standard
// output may go to the configuration) and without showing what is typed.
std::string readSecret(const char* prompt) {
    const bool terminal = ::isatty(STDIN_FILENO);
    termios saved{};
    // The prompt appears only when the terminal's settings could be read; piped input gets none,
    // so scripts see no stray text.
    if (terminal && ::tcgetattr(STDIN_FILENO, &saved) == 0) {
        std::cerr << prompt << std::flush;
        termios quiet = saved;
        // Only the echo is switched off, so backspace and the other line editing still work.
        // TCSAFLUSH also drops what was typed before the prompt, which would otherwise be taken as
        // part of the secret.
        quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    }
    std::string secret;
    // At the end of input the secret stays empty, which hashPassword() refuses as no password.
    std::getline(std::cin, secret);
    if (terminal) {
        ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &saved);
        // The Enter that ended the line was not echoed either, so the cursor is moved on here.
        std::cerr << "\n";
    }
    return secret;
}

int hashPassword(const Settings& args) {
    const std::string secret = readSecret("Password for the teachers' pages: ");
    if (secret.empty()) {
        std::cerr << "miraty-report-server: no password given\n";
        return 1;
    }
    // Only a person at a terminal is asked twice, since a typing slip cannot be seen there. A
    // piped password is read once; a second read would find the end of input and never match.
    if (::isatty(STDIN_FILENO) && readSecret("The same again: ") != secret) {
        std::cerr << "miraty-report-server: the two passwords differ; nothing written\n";
        return 1;
    }
    // This line is all that goes to standard output, so the output can be appended to a
    // configuration file as it is.
    std::cout << "teacher_password = " << args.teacher << " " << hashSecret(secret, args.iterations)
              << "\n";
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
    // One bad line refuses the whole file, and does so before the database is opened, so the
    // roster already stored stays in force.
    if (!read.problems.empty()) {
        constexpr std::size_t kShown = 20;
        for (std::size_t i = 0; i < std::min(read.problems.size(), kShown); ++i)
            std::cerr << args.roster << ": " << read.problems[i] << "\n";
        // With 23 problems the loop above prints 20 and this adds "... and 3 more".
        if (read.problems.size() > kShown)
            std::cerr << "... and " << read.problems.size() - kShown << " more\n";
        std::cerr << "miraty-report-server: the roster was not loaded\n";
        return 1;
    }
    std::string error;
    auto database = openReportDatabase(args.database, &error);
    // The second call runs only if the database opened, so error holds the reason of whichever
    // step failed.
    if (!database || !database->replaceRoster(read.entries, &error)) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    std::cout << "roster loaded: " << read.entries.size()
              << (read.entries.size() == 1 ? " learner" : " learners") << std::endl;
    return 0;
}

// A new random token: the configuration line on standard output, the token itself (shown
// once, kept nowhere) on standard error.
int newToken(const Settings& args) {
    const std::string token = newSessionToken();
    std::cerr << "token for account " << args.teacher
              << " (give it to the script; only its SHA-256 is kept):\n"
              << token << "\n";
    // The hash goes to standard output and the token does not, so redirecting the output into the
    // configuration never writes the token there.
    std::cout << "teacher_token = " << args.teacher << " " << tokenHash(token) << "\n";
    return 0;
}

// Every connection needs a file descriptor and the soft limit is often 1024 in all: it is
// raised as far as the hard limit (`ulimit -Hn`, LimitNOFILE= under systemd) allows, and the
// connection limit lowered to what fits. Both are logged.
HttpLimits allowManyConnections() {
    rlimit files{};
    // When the limit cannot be read there is nothing to fit to: the default limits are used as
    // they are and nothing is logged.
    if (::getrlimit(RLIMIT_NOFILE, &files) != 0)
        return {};
    const rlim_t wanted = static_cast<rlim_t>(mhdConnectionLimit(HttpLimits{}) + 512);
    const rlim_t before = files.rlim_cur;
    if (files.rlim_cur < wanted) {
        // Only the soft limit is raised and never past the hard one, which a process may do
        // without privileges. With a hard limit of 4096 and more than that wanted, the soft limit
        // becomes 4096.
        files.rlim_cur =
            files.rlim_max == RLIM_INFINITY ? wanted : std::min(wanted, files.rlim_max);
        // On failure the old number is put back, because the connection limits and the log line
        // below must rest on what the process really has.
        if (::setrlimit(RLIMIT_NOFILE, &files) != 0)
            files.rlim_cur = before;
    }
    const HttpLimits limits = fitToDescriptors(HttpLimits{}, static_cast<long>(files.rlim_cur));
    std::cout << "connections: at most " << limits.connections << " open, "
              << limits.connectionsPerAddress
              << " requests under way from one address (open files: " << files.rlim_cur
              << (files.rlim_cur > before ? ", raised from " + std::to_string(before) : "") << ")"
              << std::endl;
    return limits;
}

std::optional<ServiceConfig> loadConfig(const std::string& path, std::string* error) {
    // Without --config the built-in defaults apply, and that is no error; nullopt is left for a
    // configuration that could not be read. Both the start and each SIGHUP come through here.
    if (path.empty())
        return ServiceConfig{};
    return readServiceConfig(path, error);
}

// SIGINT and SIGTERM end the service; SIGHUP reads the configuration again. Blocked in every
// thread (before any starts), so only this loop takes them.
void serveUntilStopped(ReportService& service, const std::string& configPath) {
    sigset_t signals;
    sigemptyset(&signals);
    // sigwait() needs its signals blocked, so this set has to match what main() blocks. A signal
    // added here but not there could act by its default and end the process.
    for (int s : {SIGINT, SIGTERM, SIGHUP})
        sigaddset(&signals, s);
    while (true) {
        int received = 0;
        sigwait(&signals, &received);
        if (received != SIGHUP)
            return;
        std::string error;
        auto config = loadConfig(configPath, &error);
        // A mistake in the edited file must not take down a running service, so the loop goes back
        // to waiting and the next SIGHUP tries again.
        if (!config) {
            logLine("configuration not reloaded, the old one stays: " + error);
            continue;
        }
        service.reload(std::move(*config));
    }
}

int serve(const Settings& args) {
    // Dereferenced below without a check: main() gets here only with a --listen value, and the
    // option's own callback has parsed that same text.
    const auto listen = parseListenAddress(args.listen);
    std::string error;
    auto read = loadConfig(args.config, &error);
    if (!read) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    const ServiceConfig config = *read;
    // Done before any socket is opened, so that the service is built with limits that match the
    // descriptors it can have.
    const HttpLimits limits = allowManyConnections();
    // The ports first: a start that cannot listen makes no database file.
    auto listeners = bindListeners(*listen, config, &error);
    if (!listeners) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    auto database = openReportDatabase(args.database, &error);
    if (!database) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    // The service works on the database declared above it. Locals are destroyed in reverse order,
    // so the database outlives the service on each way out; keep the two in this order.
    ReportService service(*database, config, limits);
    if (!service.start(std::move(*listeners), &error)) {
        std::cerr << "miraty-report-server: " << error << "\n";
        return 1;
    }
    // Printed only after start() has succeeded, and the ports are asked of the service, not taken
    // from the arguments: port 0 means a free one, known only once it is bound.
    std::cout << "report cards: http://" << listen->host << ":" << service.port()
              << "/sendkarnameh.php\nteachers' pages: "
              << (config.https() ? "https://" + config.httpsListen->host + ":" +
                                       std::to_string(service.httpsPort())
                                 : "http://" + listen->host + ":" + std::to_string(service.port()))
              << "/teachers"
              << (config.teachersClosed() ? " (closed: no teacher_password or teacher_token)" : "")
              << "\ndatabase: " << (isPostgresAddress(args.database) ? "PostgreSQL" : args.database)
              << ", schema step " << database->schemaVersion() << std::endl;

    serveUntilStopped(service, args.config);
    // Reached on SIGINT or SIGTERM, while the database is still open for whatever the service has
    // to finish.
    service.stop();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    // Must come before anything that could start a thread, since a new thread inherits the signal
    // mask of the one that creates it. An unblocked SIGHUP would by default end the process
    // instead of reloading.
    miraty::tools::blockStopSignals();
    sigset_t hangup;
    sigemptyset(&hangup);
    sigaddset(&hangup, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &hangup, nullptr);

    Settings args;
    miraty::tools::Arguments parser(
        "miraty-report-server",
        "Takes the pupils' report cards and shows them to their teachers.\n"
        "With --hash-password it asks for a teacher's password (not shown as it is typed) and\n"
        "prints the configuration line for it; with --new-token it makes a token for a script.\n"
        "SIGHUP reads the configuration again (withdrawn passwords and tokens stop working).");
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
        .toggle("--hash-password", "print the configuration line for a password read from stdin",
                args.hashPassword)
        .toggle("--new-token", "make a random token for a script and print its configuration line",
                args.newToken)
        .value("--teacher", "ACCOUNT", "the account of --hash-password or --new-token (teacher)",
               [&](const std::string& value) {
                   args.teacher = value;
                   return isAccountName(value);
               })
        .value("--iterations", "N", "PBKDF2 rounds of --hash-password (600000)",
               [&](const std::string& value) {
                   const auto n = miraty::tools::wholeNumber(value, 1000, 10000000);
                   // The 0 is stored only together with the false returned below, so it never
                   // stands for an accepted number of rounds.
                   args.iterations = n.value_or(0);
                   return n.has_value();
               });
    if (auto status = parser.parseOrExit(argc, argv))
        return *status;
    // The one-off jobs come before the check for --listen and --database, as the first two need
    // neither. If several are given, --hash-password wins over --new-token, and that over
    // --load-roster.
    if (args.hashPassword)
        return hashPassword(args);
    if (args.newToken)
        return newToken(args);
    if (!args.roster.empty()) {
        if (args.database.empty()) {
            std::cerr << "miraty-report-server: --load-roster needs --database\n";
            // Status 2 marks a command line that lacks something; the jobs themselves return 1
            // when they fail.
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
