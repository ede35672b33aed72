// miraty-report-server as real processes: two sharing one PostgreSQL database, and one killed
// (SIGKILL) while pupils post, which must lose no card it answered and store none twice.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <set>
#include <thread>

#include "service_rig.h"
#include "support/processes.h"
#include "teacher_access.h"
#include "tools/clients.h"

namespace miraty::test {
namespace {

// One miraty-report-server process on a free loopback port.
class ServiceProcess {
  public:
    // Writes the configuration, then starts the server on a port chosen beforehand. The name keeps
    // the files of several processes in one database folder apart: "a.conf" and "a.log" beside
    // "b.conf" and "b.log".
    ServiceProcess(const TestDatabase& db, const std::string& name) : port_(freePort()) {
        const std::string config = db.folder() + "/" + name + ".conf";
        // Only the secret's hash reaches the file. The temporary stream is closed at the end of
        // the statement, before the process that reads it starts.
        std::ofstream(config) << "teacher_password = "
                              << reportserver::hashSecret(kTeacherSecret, 1000) << "\n";
        process_ = std::make_unique<ChildProcess>(
            std::vector<std::string>{MIRATY_REPORT_SERVER, "--listen",
                                     "127.0.0.1:" + std::to_string(port_), "--database",
                                     db.address(), "--config", config},
            db.folder() + "/" + name + ".log");
    }
    // True once the service answers.
    bool ready() {
        // Polls until the teachers' page answers 401, which is what a working service says to a
        // visitor without a session. A process that has exited also ends the wait, so a failed
        // start is noticed early; the second running() check then turns that into false.
        return eventually([&] {
                   httplib::Client c("127.0.0.1", port_);
                   // 0 seconds and 200000 microseconds: each try gives up connecting after 0.2
                   // seconds.
                   c.set_connection_timeout(0, 200000);
                   auto res = c.Get("/teachers");
                   return (res && res->status == 401) || !process_->running();
               }) &&
               process_->running();
    }
    // Makes a new client with its own connection on each call, so every thread can have one for
    // itself.
    httplib::Client client() const {
        httplib::Client c("127.0.0.1", port_);
        c.set_connection_timeout(2);
        c.set_read_timeout(10);
        return c;
    }
    std::string log() const { return fileBytes(process_->logPath()); }
    ChildProcess& process() { return *process_; }

  private:
    int port_;
    std::unique_ptr<ChildProcess> process_;
};

// The id's length picks the first value: "t0n7" starts the cycle at 4, "t0n12" one further on.
httplib::Params card(const std::string& id) {
    return {
        {"id1", id}, {"kar1", cyclingValues(static_cast<int>(id.size()))}, {"grade1", "miraty"}};
}

// Every stored learner id, and whether none is there twice.
std::multiset<std::string> storedIds(const TestDatabase& db) {
    // Opens the database directly and not through a service, so it shows what was really stored.
    // If it can't be opened the result is empty, which the callers' comparisons with expected ids
    // then catch.
    std::string error;
    auto store = reportserver::openReportDatabase(db.address(), &error);
    std::multiset<std::string> ids;
    std::int64_t after = 0;
    while (store) {
        // Reads in pieces of at most 1000 and stops at the first empty one.
        auto piece = store->cardsAfter(after, 1000);
        if (!piece || piece->empty())
            break;
        for (const auto& c : *piece)
            ids.insert(c.learnerId);
        // The last sequence number read is where the next piece begins; without this the same
        // piece would come back forever.
        after = piece->back().seq;
    }
    return ids;
}

TEST(ServiceProcesses, TwoProcessesShareOnePostgresDatabase) {
    TestDatabase db(Backend::Postgres);
    // Both are started before either is waited for, so they may well open the empty database at
    // the same moment.
    ServiceProcess a(db, "a"), b(db, "b");
    ASSERT_TRUE(a.ready()) << a.log();
    ASSERT_TRUE(b.ready()) << b.log();

    constexpr int kThreads = 8, kEach = 25;
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            httplib::Client ca = a.client(), cb = b.client();
            for (int i = 0; i < kEach; ++i) {
                // Each thread alternates between the services, and neighbouring threads are out of
                // step: for i = 0 thread 0 posts to b and thread 1 to a. Both processes thus write
                // at the same time throughout.
                auto res = ((i + t) % 2 ? ca : cb)
                               .Post("/sendkarnameh.php",
                                     card("t" + std::to_string(t) + "n" + std::to_string(i)));
                answered += res && res->status == 200;
            }
        });
    }
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(answered, kThreads * kEach);
    const auto ids = storedIds(db);
    EXPECT_EQ(ids.size(), static_cast<std::size_t>(kThreads * kEach));
    // A set drops repeats and a multiset keeps them, so equal sizes mean that no id was stored
    // twice.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());

    // A teacher logged in through one process is logged in on the other.
    auto login = a.client().Post("/teachers/login", httplib::Params{{"password", kTeacherSecret}});
    ASSERT_TRUE(login);
    ASSERT_EQ(login->status, 303);
    const std::string cookie = login->get_header_value("Set-Cookie")
                                   .substr(0, login->get_header_value("Set-Cookie").find(';'));
    auto page = b.client().Get("/teachers", {{"Cookie", cookie}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 200);
    // 8 threads times 25 cards, every id different, makes 200 learners in Persian digits.
    EXPECT_NE(page->body.find("(۲۰۰)"), std::string::npos);

    // SIGTERM ends a service cleanly.
    EXPECT_EQ(a.process().stop(SIGTERM), 0) << a.log();
    EXPECT_EQ(b.process().stop(SIGTERM), 0) << b.log();
}

// Four pupils posting cards (ids PREFIX, thread, "n", number) to a service until ended.
class Pupils {
  public:
    // The threads keep a reference to the service, so it must outlive this object; prefix and t
    // are copied because they are gone once the constructor returns.
    Pupils(const ServiceProcess& service, const std::string& prefix) {
        for (int t = 0; t < 4; ++t) {
            threads_.emplace_back([this, &service, prefix, t] {
                httplib::Client client = service.client();
                // Stops after 5000 cards per thread even if end() is never called. A failed post
                // is not repeated, so no id is ever sent twice from here.
                for (int i = 0; i < 5000 && !ended_; ++i) {
                    const std::string id = prefix + std::to_string(t) + "n" + std::to_string(i);
                    // Counted before the post, so a card that was stored but whose answer got lost
                    // is included.
                    ++attempted_;
                    auto res = client.Post("/sendkarnameh.php", card(id));
                    if (res && res->status == 200) {
                        std::lock_guard lock(mutex_);
                        answered_.insert(id);
                    }
                }
            });
        }
    }
    ~Pupils() { end(); }
    // Lets a caller wait until traffic is flowing before it stops the service; false when that
    // takes too long.
    bool answeredAtLeast(std::size_t n) {
        return eventually([&] {
            std::lock_guard lock(mutex_);
            return answered_.size() >= n;
        });
    }
    // May be called again, as the destructor does: threads already joined are skipped. Joining is
    // required, because destroying a running std::thread ends the program.
    void end() {
        ended_ = true;
        for (auto& t : threads_)
            if (t.joinable())
                t.join();
    }
    // Once ended: the cards answered 200, and how many were sent.
    const std::set<std::string>& answered() const { return answered_; }
    // Like answered(), meant for after end(): the set is returned without taking the lock, and
    // only the join guarantees that no thread still adds to it.
    int attempted() const { return attempted_; }

  private:
    std::mutex mutex_;
    std::set<std::string> answered_;
    std::atomic<int> attempted_{0};
    std::atomic<bool> ended_{false};
    std::vector<std::thread> threads_;
};

class KilledService : public ::testing::TestWithParam<Backend> {};

// SIGKILL gives the process no chance to finish anything, so what is left in the database is only
// what had been committed.
TEST_P(KilledService, LosesNoAnsweredCardAndStoresNoneTwice) {
    TestDatabase db(GetParam());
    auto service = std::make_unique<ServiceProcess>(db, "first");
    ASSERT_TRUE(service->ready()) << service->log();
    Pupils pupils(*service, "k");
    // 300 answered cards first, so the kill falls in the middle of steady posting.
    ASSERT_TRUE(pupils.answeredAtLeast(300));
    service->process().stop(SIGKILL);
    // The threads must have ended before answered() is read; their posts to the dead service just
    // fail.
    pupils.end();

    // Started again on the same database, it opens it and takes cards again.
    ServiceProcess again(db, "second");
    ASSERT_TRUE(again.ready()) << again.log();
    auto res = again.client().Post("/sendkarnameh.php", card("after"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    const auto ids = storedIds(db);
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()).size(), ids.size());
    for (const std::string& id : pupils.answered())
        EXPECT_EQ(ids.count(id), 1u) << id;
    // More cards may be stored than answered, as the kill can fall between storing and answering.
    // With 306 answered and 310 sent, anything from 307 to 311 rows is right, the extra one being
    // "after".
    EXPECT_LE(ids.size(), static_cast<std::size_t>(pupils.attempted()) + 1);
    EXPECT_EQ(ids.count("after"), 1u);
}

// Stopped with SIGTERM while pupils post, the service answers every card it took in before it
// exits: the cards stored are exactly the cards answered 200.
TEST_P(KilledService, SigtermAnswersEveryCardItStored) {
    TestDatabase db(GetParam());
    ServiceProcess service(db, "stopped");
    ASSERT_TRUE(service.ready()) << service.log();
    Pupils pupils(service, "s");
    ASSERT_TRUE(pupils.answeredAtLeast(200));
    // The pupils are still posting at this point; ending them first would leave no card under way
    // to be answered.
    EXPECT_EQ(service.process().stop(SIGTERM), 0) << service.log();
    pupils.end();
    const auto ids = storedIds(db);
    // Compares both ways: an answered card that is missing fails, and so does a stored card whose
    // pupil got no 200.
    EXPECT_EQ(std::set<std::string>(ids.begin(), ids.end()), pupils.answered());
}

class FailingStorage : public ::testing::TestWithParam<Backend> {};

// Counts occurrences of the text, which equals lines as long as it appears once in each.
int lineCount(const std::string& log, const std::string& text) {
    int n = 0;
    for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1))
        ++n;
    return n;
}

// Storage that refuses every card (a trigger stands in for a full disk) is logged with its
// reason, at most a line a second, and so is its end.
TEST_P(FailingStorage, IsLoggedWithItsReasonAtMostOnceASecondAndSoIsItsEnd) {
    TestDatabase db(GetParam());
    ServiceProcess service(db, "failing");
    ASSERT_TRUE(service.ready()) << service.log();
    const bool postgres = GetParam() == Backend::Postgres;
    // The trigger is put into the database while the service runs, so the service meets the
    // failure in normal work and not when it opens.
    ASSERT_TRUE(db.run(postgres ? "CREATE FUNCTION refuse() RETURNS trigger LANGUAGE plpgsql AS"
                                  " $$ BEGIN RAISE EXCEPTION 'no space left on the disk'; END $$;"
                                  " CREATE TRIGGER refuse BEFORE INSERT ON report_cards"
                                  " FOR EACH ROW EXECUTE FUNCTION refuse()"
                                : "CREATE TRIGGER refuse BEFORE INSERT ON report_cards BEGIN"
                                  " SELECT RAISE(ABORT, 'no space left on the disk'); END"));
    constexpr int kRefused = 30;
    auto client = service.client();
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kRefused; ++i) {
        auto res = client.Post("/sendkarnameh.php", card("full" + std::to_string(i)));
        ASSERT_TRUE(res);
        // Each refused card must get an answer the sender can recognise as temporary, not a 200 or
        // a dropped connection.
        EXPECT_EQ(res->status, 503);
    }
    // Measured before the trigger is dropped, so it covers just the refused posts.
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ASSERT_TRUE(db.run(postgres ? "DROP TRIGGER refuse ON report_cards" : "DROP TRIGGER refuse"));
    auto res = client.Post("/sendkarnameh.php", card("room"));
    ASSERT_TRUE(res);
    EXPECT_EQ(res->status, 200);

    // The number is exact: all 30 failures are counted, even those that got no line of their own.
    const std::string again = "storage works again (storing report cards) after " +
                              std::to_string(kRefused) + " failures";
    // The log is a file written by another process, so the line may show up a little after the
    // answer.
    EXPECT_TRUE(eventually([&] { return service.log().find(again) != std::string::npos; }))
        << service.log();
    const std::string log = service.log();
    EXPECT_NE(log.find("connections: at most "), std::string::npos) << log;  // its first line
    const int lines = lineCount(log, "storage failed (storing report cards): ");
    // Equal counts mean that each failure line carries the database's own reason.
    EXPECT_EQ(lines, lineCount(log, "no space left on the disk")) << log;
    EXPECT_GE(lines, 1);
    // The first failure is logged at once and later ones at most once a second: 2.4 seconds of
    // refusals allow 1 + 2 = 3 lines.
    EXPECT_LE(lines, 1 + static_cast<int>(seconds)) << log;
}

INSTANTIATE_TEST_SUITE_P(Backends, FailingStorage,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(backendName(info.param)); });

INSTANTIATE_TEST_SUITE_P(Backends, KilledService,
                         ::testing::Values(Backend::Sqlite, Backend::Postgres),
                         [](const auto& info) { return std::string(backendName(info.param)); });

}  // namespace
}  // namespace miraty::test
