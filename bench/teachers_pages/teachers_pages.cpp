// The teachers' overview on a school's worth of learners (each on the roster, with one card):
// the pages a teacher asks for, 50 learners each, fetched over HTTP from the service on
// loopback: the first page, a page deep in the list, sorted by a subject's mean, a search and
// a class. Beside it the plain way of showing every learner: all the newest cards read in one
// query and drawn on one page, done in-process (no HTTP, which favours it). Prints each one's
// median and 95th percentile time, the page's size, and what the plain way adds to the
// process's peak memory; and how long the pupils' posts took while the pages were loaded.
//
//   bench_teachers_pages DATABASE [learners = 20000]
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <iostream>
#include <thread>
#include <vector>

#include "common/arguments.h"
#include "devserver/http.h"
#include "report_database.h"
#include "report_service.h"
#include "teacher_access.h"
#include "teachers_page.h"

namespace {

using namespace miraty::reportserver;
using Clock = std::chrono::steady_clock;

constexpr const char* kSecret = "bench-secret";
constexpr int kRounds = 20;

std::string values(int shift) {
    std::string list;
    for (int i = 0; i < 71; ++i)
        list += (i ? "," : "") + std::to_string((i * 7 + shift) % 5);
    return list;
}

std::string learner(int i) {
    return "pupil" + std::to_string(100000 + i);
}

// Each learner on the roster in one of 30 classes, and one card each, from 32 threads so that
// the service's commits take many at once.
bool fill(ReportDatabase& db, int learners) {
    std::vector<RosterEntry> roster;
    for (int i = 0; i < learners; ++i)
        roster.push_back({learner(i), "نام " + std::to_string(i), "5/" + std::to_string(i % 30)});
    std::string error;
    if (!db.replaceRoster(roster, &error)) {
        std::cerr << "roster: " << error << "\n";
        return false;
    }
    std::vector<std::thread> threads;
    std::atomic<bool> ok{true};
    constexpr int kThreads = 32;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = t; i < learners; i += kThreads)
                if (!db.add({learner(i), values(i), "miraty", "127.0.0.1"}))
                    ok = false;
        });
    for (auto& t : threads)
        t.join();
    return ok;
}

struct Timing {
    double medianMs = 0, p95Ms = 0;
    std::size_t bytes = 0;
};

Timing measure(const std::function<std::size_t()>& once) {
    std::vector<double> ms;
    std::size_t bytes = 0;
    for (int i = 0; i < kRounds; ++i) {
        const auto start = Clock::now();
        bytes = once();
        ms.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return {ms[ms.size() / 2], ms[ms.size() * 95 / 100], bytes};
}

long peakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::cerr << "usage: bench_teachers_pages DATABASE [learners]\n";
        return 2;
    }
    const int learners =
        argc > 2 ? miraty::tools::wholeNumber(argv[2], 100, 1000000).value_or(20000) : 20000;
    std::string error;
    auto db = openReportDatabase(argv[1], &error);
    if (!db || !fill(*db, learners)) {
        std::cerr << "bench_teachers_pages: " << (db ? "cannot store the cards" : error) << "\n";
        return 1;
    }
    ServiceConfig config;
    config.teacherSecretHashes.push_back(hashSecret(kSecret, 1000));
    ReportService service(*db, config);
    if (!service.start({"127.0.0.1", 0}, &error)) {
        std::cerr << "bench_teachers_pages: " << error << "\n";
        return 1;
    }
    httplib::Client client("127.0.0.1", service.port());
    client.set_read_timeout(120);
    const httplib::Headers auth = {{"Authorization", std::string("Bearer ") + kSecret}};

    std::printf("%d learners on %s\n%-34s %10s %10s %10s\n", learners,
                isPostgresAddress(argv[1]) ? "PostgreSQL" : "SQLite", "page", "median ms", "p95 ms",
                "KiB");
    const auto row = [](const char* name, const Timing& t) {
        std::printf("%-34s %10.1f %10.1f %10.1f\n", name, t.medianMs, t.p95Ms,
                    static_cast<double>(t.bytes) / 1024);
    };
    // A pupil's app posting cards one after another all the while.
    std::atomic<bool> loading{true};
    std::vector<double> postMs;
    std::thread poster([&] {
        httplib::Client app("127.0.0.1", service.port());
        for (int i = 0; loading; ++i) {
            const auto start = Clock::now();
            auto res = app.Post("/sendkarnameh.php", httplib::Params{{"id1", learner(i % learners)},
                                                                     {"kar1", values(i)},
                                                                     {"grade1", "miraty"}});
            if (res && res->status == 200)
                postMs.push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - start).count());
        }
    });
    const std::string deep = "/teachers?page=" + std::to_string(learners / 50 / 2);
    const std::pair<const char*, std::string> pages[] = {
        {"first page, by id", "/teachers"},
        {"a page in the middle, by id", deep},
        {"first page, by a subject's mean", "/teachers?sort=s3&order=desc"},
        {"search for part of an id", "/teachers?q=12345"},
        {"one class, by name", "/teachers?class=5%2F7&sort=name"},
    };
    Timing first;
    for (const auto& [name, path] : pages) {
        const Timing t = measure([&, path = path] {
            auto res = client.Get(path, auth);
            return res && res->status == 200 ? res->body.size() : 0;
        });
        if (t.bytes == 0) {
            std::cerr << "bench_teachers_pages: " << path << " failed\n";
            loading = false;
            poster.join();
            return 1;
        }
        if (first.bytes == 0)
            first = t;
        row(name, t);
    }
    loading = false;
    poster.join();
    std::sort(postMs.begin(), postMs.end());
    if (!postMs.empty())
        std::printf("posts while the pages loaded: %zu, median %.1f ms, p99 %.1f ms, max %.1f ms\n",
                    postMs.size(), postMs[postMs.size() / 2], postMs[postMs.size() * 99 / 100],
                    postMs.back());
    const long before = peakKiB();
    OverviewQuery everything;
    everything.limit = learners;
    const Timing plain = measure([&] {
        const auto all = db->overview(everything);
        return all ? overviewPage(*all, everything).size() : 0;
    });
    row("plain: every learner on one page", plain);
    std::printf("plain / first page: %.1fx the time, %.0fx the bytes; peak memory +%ld KiB\n",
                plain.medianMs / first.medianMs,
                static_cast<double>(plain.bytes) / static_cast<double>(first.bytes),
                peakKiB() - before);
    service.stop();
    return 0;
}
