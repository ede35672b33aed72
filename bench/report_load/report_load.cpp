// Load on the report service: C clients post N report cards (each with its own learner id) as
// fast as the service answers, over kept-alive HTTP on loopback, to the service running on the
// given database; first undisturbed, then under attack:
//   - 6 400 slow connections, 32 from each of 200 addresses, sending a request at 1 byte per
//     second (made again as soon as they are cut off),
//   - 64 clients sending wrong logins for the teacher's account, each from an address of its
//     own, as fast as they are answered,
//   - 64 clients sending wrong bearer tokens as fast as they are answered.
// Each run prints the throughput and the latency percentiles of the cards; then the database
// is read back: every card of both runs must be stored exactly once. The goal under attack:
// no card lost and p99 at most 200 ms.
//
// Beside it, the plain way of doing the same storage work: the database's own command-line
// client (sqlite3 or psql) inserting the same number of rows in the same batches as the
// service committed them in the undisturbed run. The ratio says what the HTTP layer and the
// checks cost on top of the commits.
//
// The clients come from several loopback addresses (127.0.0.2, .3 and so on), as a school's
// pupils and attackers would, so the service's per-address limits hold as they do in a school.
//
//   bench_report_load DATABASE [posts = 10000] [clients = 50]
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "common/arguments.h"
#include "load_figures.h"
#include "raw_client.h"
#include "report_database.h"
#include "report_service.h"
#include "teacher_access.h"

namespace {

using namespace miraty::reportserver;
using miraty::bench::RawClient;
using Clock = std::chrono::steady_clock;

constexpr int kSlowAddresses = 200;
constexpr int kSlowPerAddress = 32;
constexpr int kSlowConnections = kSlowAddresses * kSlowPerAddress;
constexpr int kWrongLogins = 64;
constexpr int kWrongTokens = 64;
constexpr int kPerAddress = 25;  // clients of one loopback address
constexpr double kGoalP99Ms = 200;

std::string learner(const std::string& run, int client, int i) {
    return run + "c" + std::to_string(client) + "n" + std::to_string(i);
}

int share(int posts, int clients, int c) {
    return posts / clients + (c < posts % clients ? 1 : 0);
}

// Loopback address number n of a group ("127.G.x.y").
std::string address(int group, int n) {
    return "127." + std::to_string(group) + "." + std::to_string(n / 200) + "." +
           std::to_string(2 + n % 200);
}

struct Load {
    double seconds = 0;
    std::vector<double> latenciesMs;
    int failures = 0;
};

Load post(int port, const std::string& run, int posts, int clients) {
    Load load;
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<int> failures{0};
    std::mutex reasonsMutex;
    std::map<int, int> reasons;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            RawClient client(address(0, c / kPerAddress), port);
            for (int i = 0; i < share(posts, clients, c); ++i) {
                const std::string body = "id1=" + learner(run, c, i) +
                                         "&kar1=" + miraty::bench::reportValues(i) +
                                         "&grade1=miraty";
                const auto sent = Clock::now();
                const int status =
                    client.request("POST", "/sendkarnameh.php",
                                   "Content-Type: application/x-www-form-urlencoded\r\n", body);
                latencies[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (status != 200) {
                    ++failures;
                    std::lock_guard lock(reasonsMutex);
                    ++reasons[status];
                }
            }
        });
    }
    for (auto& t : threads)
        t.join();
    load.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    for (auto& l : latencies)
        load.latenciesMs.insert(load.latenciesMs.end(), l.begin(), l.end());
    std::sort(load.latenciesMs.begin(), load.latenciesMs.end());
    load.failures = failures;
    for (const auto& [status, count] : reasons)
        std::printf("  %d failed: %s\n", count,
                    status < 0 ? "no answer" : ("HTTP " + std::to_string(status)).c_str());
    return load;
}

double percentile(const std::vector<double>& sorted, double p) {
    return miraty::bench::percentileOfSorted(sorted, p);
}

void report(const char* backend, const char* what, int posts, int clients, const Load& load) {
    std::printf(
        "%s, %s: %d report cards from %d clients in %.2f s: %.0f posts/s; latency p50 "
        "%.2f ms, p99 %.2f ms, max %.2f ms; %d failed\n",
        backend, what, posts, clients, load.seconds, posts / load.seconds,
        percentile(load.latenciesMs, 50), percentile(load.latenciesMs, 99),
        load.latenciesMs.empty() ? 0 : load.latenciesMs.back(), load.failures);
}

// The attackers, running until stopped; what they were answered.
class Attack {
  public:
    Attack(int port) : port_(port) {
        threads_.emplace_back([this] { trickle(); });
        for (int i = 0; i < kWrongLogins; ++i)
            threads_.emplace_back([this, i] {
                hammer(address(2, i), "POST", "/teachers/login",
                       "Content-Type: application/x-www-form-urlencoded\r\n",
                       "name=teacher&password=guess" + std::to_string(i), logins_);
            });
        for (int i = 0; i < kWrongTokens; ++i)
            threads_.emplace_back([this, i] {
                hammer(address(3, i / 32), "GET", "/teachers",
                       "Authorization: Bearer wrong-token-" + std::to_string(i) + "\r\n", "",
                       tokens_);
            });
    }
    ~Attack() { stop(); }

    void stop() {
        stopping_ = true;
        for (auto& t : threads_)
            if (t.joinable())
                t.join();
    }

    void print() const {
        auto line = [](const char* what, const std::map<int, long>& counts) {
            std::printf("  %s:", what);
            for (const auto& [status, n] : counts)
                std::printf(" %ld x %s", n,
                            status < 0 ? "no answer" : ("HTTP " + std::to_string(status)).c_str());
            std::printf("\n");
        };
        line("wrong logins answered", logins_.counts);
        line("wrong tokens answered", tokens_.counts);
        std::printf("  slow connections: %d opened, %d cut off by the service\n", opened_.load(),
                    cut_.load());
    }

  private:
    struct Tally {
        std::mutex mutex;
        std::map<int, long> counts;
    };

    void hammer(const std::string& from, const std::string& method, const std::string& path,
                const std::string& head, const std::string& body, Tally& tally) {
        RawClient client(from, port_);
        std::map<int, long> mine;
        while (!stopping_) {
            const int status = client.request(method, path, head, body);
            ++mine[status];
            if (status < 0)  // refused (the address holds its limit): try again shortly
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(tally.mutex);
        for (const auto& [status, n] : mine)
            tally.counts[status] += n;
    }

    // Every connection sends the next byte of a report card's request once a second.
    void trickle() {
        const std::string request =
            "POST /sendkarnameh.php HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
            "application/x-www-form-urlencoded\r\nContent-Length: 200\r\n\r\n";
        struct Slow {
            int fd = -1;
            std::size_t sent = 0;
        };
        std::vector<Slow> slow(kSlowConnections);
        while (!stopping_) {
            for (int i = 0; i < kSlowConnections; ++i) {
                Slow& s = slow[static_cast<std::size_t>(i)];
                char byte;
                if (s.fd >= 0 && ::recv(s.fd, &byte, 1, MSG_DONTWAIT) == 0) {
                    ::close(s.fd);
                    s = Slow{};
                    ++cut_;
                }
                if (s.fd < 0) {
                    s.fd = miraty::bench::connectFrom(address(1, i % kSlowAddresses), port_);
                    opened_ += s.fd >= 0;
                }
                if (s.fd >= 0 && s.sent < request.size() &&
                    ::send(s.fd, request.data() + s.sent, 1, MSG_NOSIGNAL) == 1)
                    ++s.sent;
            }
            for (int i = 0; i < 10 && !stopping_; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        for (Slow& s : slow)
            if (s.fd >= 0)
                ::close(s.fd);
    }

    int port_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> opened_{0}, cut_{0};
    Tally logins_, tokens_;
    std::vector<std::thread> threads_;
};

// Every card of each run stored exactly once: false with the faults counted.
bool checkStored(ReportDatabase& db, const std::vector<std::string>& runs, int posts, int clients) {
    std::unordered_map<std::string, int> seen;
    std::int64_t after = 0, rows = 0;
    while (auto piece = db.cardsAfter(after, 5000)) {
        if (piece->empty())
            break;
        for (const StoredCard& card : *piece)
            ++seen[card.learnerId];
        rows += static_cast<std::int64_t>(piece->size());
        after = piece->back().seq;
    }
    int missing = 0, twice = 0;
    for (const std::string& run : runs) {
        for (int c = 0; c < clients; ++c) {
            for (int i = 0; i < share(posts, clients, c); ++i) {
                const auto it = seen.find(learner(run, c, i));
                missing += it == seen.end();
                twice += it != seen.end() && it->second > 1;
            }
        }
    }
    std::printf("stored: %lld rows, %d cards missing, %d stored more than once\n",
                static_cast<long long>(rows), missing, twice);
    return rows == static_cast<std::int64_t>(runs.size()) * posts && missing == 0 && twice == 0;
}

// The same rows through the database's own client, committed in the batches the service used.
double toolSeconds(const std::string& database, const std::vector<std::int64_t>& commits,
                   const std::string& folder) {
    const bool postgres = isPostgresAddress(database);
    const std::string script = folder + "/inserts.sql";
    {
        std::ofstream out(script);
        if (postgres) {
            out << "\\set ON_ERROR_STOP on\nCREATE TABLE bench_rows (seq bigserial PRIMARY KEY,"
                   " learner_id text NOT NULL, received timestamptz NOT NULL DEFAULT now(),"
                   " grade text NOT NULL, report_values text NOT NULL, sender text NOT NULL);\n";
        } else {
            out << "PRAGMA journal_mode = WAL;\nPRAGMA synchronous = FULL;\n"
                   "CREATE TABLE bench_rows (seq INTEGER PRIMARY KEY AUTOINCREMENT, learner_id "
                   "TEXT NOT NULL, received TEXT NOT NULL DEFAULT (strftime('%Y-%m-%d %H:%M:%S',"
                   " 'now')), grade TEXT NOT NULL, report_values TEXT NOT NULL, sender TEXT NOT "
                   "NULL);\n";
        }
        int row = 0;
        for (std::size_t size = 1; size < commits.size(); ++size) {
            for (std::int64_t n = 0; n < commits[size]; ++n) {
                out << "BEGIN;\n";
                for (std::size_t i = 0; i < size; ++i, ++row)
                    out << "INSERT INTO bench_rows (learner_id, grade, report_values, sender) "
                           "VALUES ('t"
                        << row << "', 'miraty', '" << miraty::bench::reportValues(row)
                        << "', '127.0.0.1');\n";
                out << "COMMIT;\n";
            }
        }
    }
    const std::string command =
        postgres ? "psql -q -X '" + database + "' -f '" + script + "' > /dev/null"
                 : "sqlite3 '" + folder + "/tool.sqlite' < '" + script + "' > /dev/null";
    const auto start = Clock::now();
    const int rc = std::system(command.c_str());
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    if (postgres)
        std::system(
            ("psql -q -X '" + database + "' -c 'DROP TABLE bench_rows' > /dev/null").c_str());
    return rc == 0 ? seconds : -1;
}

// A line of /proc/self/status in MB ("VmRSS", "VmHWM"), or -1.
double statusMb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
    return -1;
}

std::vector<std::int64_t> minus(std::vector<std::int64_t> after,
                                const std::vector<std::int64_t>& before) {
    for (std::size_t i = 0; i < before.size() && i < after.size(); ++i)
        after[i] -= before[i];
    return after;
}

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    std::string database;
    int posts = 10000;
    int clients = 50;
    if (const auto exit =
            Arguments("bench_report_load",
                      "Posts report cards from concurrent clients to the report service, "
                      "undisturbed and under attack.")
                .positional("DATABASE", "the service's database (a file or a postgresql:// URL)",
                            database)
                .positional("POSTS", "report cards posted in each run (default 10000)", posts, 1,
                            100000000, Arguments::Need::Optional)
                .positional("CLIENTS", "concurrent clients (default 50)", clients, 1, 1000,
                            Arguments::Need::Optional)
                .parseOrExit(argc, argv)) {
        return *exit;
    }
    std::signal(SIGPIPE, SIG_IGN);
    rlimit files{};
    if (::getrlimit(RLIMIT_NOFILE, &files) == 0) {
        files.rlim_cur = files.rlim_max;
        ::setrlimit(RLIMIT_NOFILE, &files);
    }
    const std::string folder =
        (std::filesystem::temp_directory_path() / ("miraty-load-" + std::to_string(::getpid())))
            .string();
    std::filesystem::create_directories(folder);

    std::string error;
    auto db = openReportDatabase(database, &error);
    if (!db) {
        std::cerr << "bench_report_load: " << error << "\n";
        return 1;
    }
    const char* backend = isPostgresAddress(database) ? "PostgreSQL" : "SQLite";
    ServiceConfig config;
    config.teacherPasswords.push_back({kDefaultAccount, hashSecret("the teacher's password")});
    config.teacherTokens.push_back({kDefaultAccount, tokenHash(newSessionToken())});
    bool ok = false;
    {
        ReportService service(*db, config);
        if (!service.start({"127.0.0.1", 0}, &error)) {
            std::cerr << "bench_report_load: " << error << "\n";
            return 1;
        }
        const auto before = db->commitsBySize();
        const Load quiet = post(service.port(), "u", posts, clients);
        const auto commits = minus(db->commitsBySize(), before);
        report(backend, "undisturbed", posts, clients, quiet);
        const double quietRss = statusMb("VmHWM");

        // The attack in full swing first: past 10 s the service cuts off the first slow
        // connections, which come back, so cards arrive while slow ones churn.
        Attack attack(service.port());
        std::this_thread::sleep_for(std::chrono::seconds(11));
        const Load attacked = post(service.port(), "a", posts, clients);
        attack.stop();
        report(backend, "under attack", posts, clients, attacked);
        attack.print();
        // Service and clients share this process; the clients' part is about the same in
        // both runs, so the growth is what the attack cost the service at most.
        std::printf("  this process's peak memory: %.1f MB undisturbed, %.1f MB under attack\n",
                    quietRss, statusMb("VmHWM"));
        service.stop();

        const bool goal =
            attacked.failures == 0 && percentile(attacked.latenciesMs, 99) <= kGoalP99Ms;
        std::printf("goal under attack (no card lost, p99 <= %.0f ms): %s\n", kGoalP99Ms,
                    goal ? "met" : "MISSED");
        ok = checkStored(*db, {"u", "a"}, posts, clients) && quiet.failures == 0 && goal;

        std::int64_t transactions = 0;
        for (std::size_t size = 1; size < commits.size(); ++size)
            transactions += commits[size];
        const double tool = toolSeconds(database, commits, folder);
        if (tool > 0)
            std::printf(
                "%s's own client, the same %d rows in the service's %lld commits (%.1f rows "
                "each): %.2f s (%.0f rows/s); service time / client time = %.2f\n",
                backend, posts, static_cast<long long>(transactions),
                static_cast<double>(posts) /
                    static_cast<double>(std::max<std::int64_t>(transactions, 1)),
                tool, posts / tool, quiet.seconds / tool);
    }
    std::filesystem::remove_all(folder);
    std::printf("%s\n",
                ok ? "every card stored exactly once" : "CARDS LOST OR DUPLICATED, OR GOAL MISSED");
    return ok ? 0 : 1;
}
