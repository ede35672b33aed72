// Load on the report service: C clients post N report cards (each with its own learner id) as
// fast as the service answers, over keep-alive HTTP on loopback, to the service running on the
// given database. Prints the throughput and the latency percentiles, then reads the database
// back and checks that every post was stored exactly once.
//
// Beside it, the standard tool for the same storage work: the database's own command-line
// client (sqlite3 or psql) inserting the same number of rows, one committed statement each, as
// the service commits each post. The ratio says what the HTTP layer and the checks cost on top
// of the commits.
//
//   bench_report_load DATABASE [posts = 100000] [clients = 50]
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
#include "devserver/http.h"
#include "report_database.h"
#include "report_service.h"

namespace {

using namespace miraty::reportserver;
using Clock = std::chrono::steady_clock;

std::string values(int shift) {
    std::string list;
    for (int i = 0; i < 71; ++i)
        list += (i ? "," : "") + std::to_string((i + shift) % 5);
    return list;
}

std::string learner(int client, int i) {
    return "c" + std::to_string(client) + "n" + std::to_string(i);
}

struct Load {
    double seconds = 0;
    std::vector<double> latenciesMs;
    int failures = 0;
};

Load post(int port, int posts, int clients) {
    Load load;
    std::vector<std::vector<double>> latencies(static_cast<std::size_t>(clients));
    std::atomic<int> failures{0};
    std::mutex reasonsMutex;
    std::map<std::string, int> reasons;
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            client.set_tcp_nodelay(true);
            client.set_read_timeout(60);
            const int mine = posts / clients + (c < posts % clients ? 1 : 0);
            for (int i = 0; i < mine; ++i) {
                const httplib::Params form = {
                    {"id1", learner(c, i)}, {"kar1", values(i)}, {"grade1", "miraty"}};
                const auto sent = Clock::now();
                auto res = client.Post("/sendkarnameh.php", form);
                latencies[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
                if (!res || res->status != 200) {
                    ++failures;
                    std::lock_guard lock(reasonsMutex);
                    ++reasons[res ? "HTTP " + std::to_string(res->status)
                                  : httplib::to_string(res.error())];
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
    for (const auto& [reason, count] : reasons)
        std::printf("  %d failed: %s\n", count, reason.c_str());
    return load;
}

double percentile(const std::vector<double>& sorted, double p) {
    if (sorted.empty())
        return 0;
    const auto at = static_cast<std::size_t>(p / 100.0 * static_cast<double>(sorted.size() - 1));
    return sorted[at];
}

// Every post stored exactly once: false with the first fault named.
bool checkStored(ReportDatabase& db, int posts, int clients) {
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
    for (int c = 0; c < clients; ++c) {
        const int mine = posts / clients + (c < posts % clients ? 1 : 0);
        for (int i = 0; i < mine; ++i) {
            const auto it = seen.find(learner(c, i));
            missing += it == seen.end();
            twice += it != seen.end() && it->second > 1;
        }
    }
    std::printf("stored: %lld rows, %d posts missing, %d stored more than once\n",
                static_cast<long long>(rows), missing, twice);
    return rows == posts && missing == 0 && twice == 0;
}

// The same number of committed single-row inserts through the database's own client.
double toolSeconds(const std::string& database, int posts, const std::string& folder) {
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
        for (int i = 0; i < posts; ++i)
            out << "INSERT INTO bench_rows (learner_id, grade, report_values, sender) VALUES ('t"
                << i << "', 'miraty', '" << values(i) << "', '127.0.0.1');\n";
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

}  // namespace

int main(int argc, char** argv) {
    using miraty::tools::Arguments;
    std::string database;
    int posts = 100000;
    int clients = 50;
    if (const auto exit =
            Arguments("bench_report_load",
                      "Posts report cards from concurrent clients to the report service.")
                .positional("DATABASE", "the service's database (a file or a postgresql:// URL)",
                            database)
                .positional("POSTS", "report cards posted (default 100000)", posts, 1, 100000000,
                            Arguments::Need::Optional)
                .positional("CLIENTS", "concurrent clients (default 50)", clients, 1, 10000,
                            Arguments::Need::Optional)
                .parseOrExit(argc, argv)) {
        return *exit;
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
    bool ok = false;
    {
        ReportService service(*db, ServiceConfig{});
        if (!service.start({"127.0.0.1", 0}, &error)) {
            std::cerr << "bench_report_load: " << error << "\n";
            return 1;
        }
        const Load load = post(service.port(), posts, clients);
        std::printf(
            "%s: %d report cards from %d clients in %.2f s: %.0f posts/s; latency p50 "
            "%.2f ms, p99 %.2f ms, max %.2f ms; %d failed\n",
            backend, posts, clients, load.seconds, posts / load.seconds,
            percentile(load.latenciesMs, 50), percentile(load.latenciesMs, 99),
            load.latenciesMs.empty() ? 0 : load.latenciesMs.back(), load.failures);
        service.stop();
        ok = checkStored(*db, posts, clients) && load.failures == 0;
        const double tool = toolSeconds(database, posts, folder);
        if (tool > 0)
            std::printf(
                "%s's own client, %d committed single-row inserts: %.2f s (%.0f rows/s); "
                "service time / client time = %.2f\n",
                backend, posts, tool, posts / tool, load.seconds / tool);
    }
    std::filesystem::remove_all(folder);
    std::printf("%s\n", ok ? "every post stored exactly once" : "POSTS LOST OR DUPLICATED");
    return ok ? 0 : 1;
}
