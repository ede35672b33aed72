// Two school scenarios against the report service on an SQLite file, each beside the
// undisturbed service in the same run:
//
// A class behind one address: 60 tablets from one loopback address, each keeping its
// connection alive as libcurl does, each sending one card within 5 s (started evenly over the
// 5 s, and all at once), first with nothing else from that address, then while 40 tablets that
// have sent keep their connections open, idle. Goal: 60 of 60 stored once, p99 <= 200 ms.
//
// The teacher: 64 guessers send wrong passwords for her account from 64 addresses, as fast as
// they are answered, for 20 s; meanwhile her browser, which logged in before and holds the
// device cookie, logs in again every second. Beside it the same logins undisturbed, and a
// browser without the cookie. Goal: every login with the cookie opens at the first try.
//
//   bench_report_class DATABASE_FILE
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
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

constexpr int kClass = 60;
constexpr int kIdle = 40;
constexpr auto kSpread = std::chrono::seconds(5);
constexpr int kGuessers = 64;
constexpr auto kGuessing = std::chrono::seconds(20);
constexpr const char* kClassAddress = "127.0.40.2";
constexpr const char* kPassword = "the teacher's password";

const char* kForm = "Content-Type: application/x-www-form-urlencoded\r\n";

std::string cardBody(const std::string& id) {
    return "id1=" + id + "&kar1=" + miraty::bench::reportValues(static_cast<int>(id.size())) +
           "&grade1=miraty";
}

double percentile(const std::vector<double>& values, double p) {
    return miraty::bench::percentileOf(values, p);
}

// Cards stored with an id starting with prefix, each counted.
std::unordered_map<std::string, int> storedWith(ReportDatabase& db, const std::string& prefix) {
    std::unordered_map<std::string, int> seen;
    std::int64_t after = 0;
    while (auto piece = db.cardsAfter(after, 5000)) {
        if (piece->empty())
            break;
        for (const StoredCard& card : *piece)
            if (card.learnerId.rfind(prefix, 0) == 0)
                ++seen[card.learnerId];
        after = piece->back().seq;
    }
    return seen;
}

struct ClassRun {
    int answered = 0, storedOnce = 0;
    double p99 = 0, max = 0;
};

// 60 tablets from one address, with idle kept-alive ones from that address open first.
ClassRun classRun(ReportService& service, ReportDatabase& db, const std::string& run, int idle,
                  bool atOnce) {
    std::vector<std::unique_ptr<RawClient>> sent;
    for (int i = 0; i < idle; ++i) {
        sent.push_back(std::make_unique<RawClient>(kClassAddress, service.port()));
        sent.back()->request("POST", "/sendkarnameh.php", kForm,
                             cardBody(run + "idle" + std::to_string(i)));
    }
    std::vector<double> latencies(kClass);
    std::atomic<int> answered{0};
    std::vector<std::unique_ptr<RawClient>> tablets;
    for (int t = 0; t < kClass; ++t)
        tablets.push_back(std::make_unique<RawClient>(kClassAddress, service.port()));
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int t = 0; t < kClass; ++t)
        threads.emplace_back([&, t] {
            if (!atOnce)
                std::this_thread::sleep_until(start + kSpread * t / kClass);
            const auto sentAt = Clock::now();
            const int status = tablets[static_cast<std::size_t>(t)]->request(
                "POST", "/sendkarnameh.php", kForm, cardBody(run + "t" + std::to_string(t)));
            latencies[static_cast<std::size_t>(t)] =
                std::chrono::duration<double, std::milli>(Clock::now() - sentAt).count();
            answered += status == 200;
        });
    for (auto& t : threads)
        t.join();
    ClassRun result;
    result.answered = answered;
    for (const auto& [id, n] : storedWith(db, run + "t"))
        result.storedOnce += n == 1;
    result.p99 = percentile(latencies, 99);
    result.max = percentile(latencies, 100);
    return result;
}

// Logs in with the form (and the device cookie when given); the status, and the new device
// cookie in *device when one is set.
int login(int port, const std::string& from, const std::string& cookie, std::string* device,
          double* ms) {
    RawClient client(from, port);
    const std::string head =
        std::string(kForm) + "Connection: close\r\n" +
        (cookie.empty() ? "" : "Cookie: miraty_device_maryam=" + cookie + "\r\n");
    std::string answer;
    const auto start = Clock::now();
    const int status = client.request("POST", "/teachers/login", head,
                                      "name=maryam&password=the+teacher%27s+password", &answer);
    if (ms)
        *ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    const std::string key = "miraty_device_maryam=";
    if (device)
        if (const auto at = answer.find(key); at != std::string::npos)
            *device = answer.substr(at + key.size(), answer.find(';', at) - at - key.size());
    return status;
}

struct TeacherRun {
    int tries = 0, opened = 0;
    std::vector<double> ms;
    std::map<int, int> withoutCookie;
    std::map<int, long> guesses;
};

TeacherRun teacherRun(ReportService& service, const std::string& device, bool guessers) {
    std::atomic<bool> stopping{false};
    std::vector<std::thread> threads;
    std::mutex mutex;
    TeacherRun run;
    if (guessers)
        for (int g = 0; g < kGuessers; ++g)
            threads.emplace_back([&, g] {
                RawClient client("127.0.50." + std::to_string(g + 2), service.port());
                std::map<int, long> mine;
                while (!stopping)
                    ++mine[client.request("POST", "/teachers/login", kForm,
                                          "name=maryam&password=guess" + std::to_string(g))];
                std::lock_guard lock(mutex);
                for (const auto& [status, n] : mine)
                    run.guesses[status] += n;
            });
    std::this_thread::sleep_for(std::chrono::seconds(1));  // the account locked by now
    const auto end = Clock::now() + kGuessing;
    while (Clock::now() < end) {
        double ms = 0;
        std::string renewed;
        ++run.tries;
        run.opened += login(service.port(), "127.0.60.2", device, &renewed, &ms) == 303;
        run.ms.push_back(ms);
        ++run.withoutCookie[login(service.port(), "127.0.60.3", "", nullptr, nullptr)];
        std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    stopping = true;
    for (auto& t : threads)
        t.join();
    return run;
}

std::string statuses(const std::map<int, int>& counts) {
    std::string text;
    for (const auto& [status, n] : counts)
        text += " " + std::to_string(n) + " x " + std::to_string(status);
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    std::string database;
    if (const auto exit =
            miraty::tools::Arguments("bench_report_class",
                                     "A class behind one address and a teacher among guessers.")
                .positional("DATABASE", "the service's SQLite file (made)", database)
                .parseOrExit(argc, argv))
        return *exit;
    std::signal(SIGPIPE, SIG_IGN);
    std::string error;
    auto db = openReportDatabase(database, &error);
    if (!db) {
        std::cerr << "bench_report_class: " << error << "\n";
        return 1;
    }
    ServiceConfig config;
    config.teacherPasswords.push_back({"maryam", hashSecret(kPassword)});
    ReportService service(*db, config);
    if (!service.start({"127.0.0.1", 0}, &error)) {
        std::cerr << "bench_report_class: " << error << "\n";
        return 1;
    }
    bool ok = true;
    int n = 0;
    for (bool atOnce : {false, true}) {
        for (int idle : {0, kIdle}) {
            const ClassRun r = classRun(service, *db, "r" + std::to_string(n++), idle, atOnce);
            const bool met = r.answered == kClass && r.storedOnce == kClass && r.p99 <= 200;
            ok = ok && (idle == 0 || met);
            std::printf(
                "class of %d from one address, %s, %d idle kept-alive connections from it: "
                "%d answered, %d stored once, p99 %.1f ms, max %.1f ms%s\n",
                kClass, atOnce ? "all at once" : "over 5 s", idle, r.answered, r.storedOnce, r.p99,
                r.max, idle ? (met ? " (goal met)" : " (GOAL MISSED)") : " (undisturbed)");
        }
    }

    std::string device;
    if (login(service.port(), "127.0.60.2", "", &device, nullptr) != 303 || device.empty()) {
        std::cerr << "bench_report_class: the teacher's first login failed\n";
        return 1;
    }
    for (bool guessers : {false, true}) {
        const TeacherRun r = teacherRun(service, device, guessers);
        std::printf(
            "teacher with her device cookie, %s: %d of %d logins opened at the first "
            "try, p50 %.0f ms, max %.0f ms; a browser without the cookie:%s\n",
            guessers ? "64 guessers from 64 addresses on her account" : "undisturbed", r.opened,
            r.tries, percentile(r.ms, 50), percentile(r.ms, 100),
            statuses(r.withoutCookie).c_str());
        if (guessers) {
            long total = 0;
            for (const auto& [status, count] : r.guesses)
                total += count;
            std::printf("  guesses answered: %ld (", total);
            for (const auto& [status, count] : r.guesses)
                std::printf(" %ld x %d", count, status);
            std::printf(" )\n");
        }
        ok = ok && r.opened == r.tries;
    }
    service.stop();
    std::printf("%s\n", ok ? "every goal met" : "A GOAL WAS MISSED");
    return ok ? 0 : 1;
}
