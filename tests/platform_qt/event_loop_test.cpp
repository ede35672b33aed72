// The event thread on the manual clock: timers, display updates, posted calls, keyed handlers,
// background jobs.
#include <gtest/gtest.h>

#ifdef __linux__
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#endif

#include <QElapsedTimer>
#include <algorithm>
#include <atomic>
#include <future>
#include <string>
#include <vector>

#include "platform/qt/loop/qt_event_loop.h"
#include "support/stage_driver.h"

namespace miraty::platform::qt {
namespace {

class EventLoopTest : public ::testing::Test {
  protected:
    void SetUp() override { test::ensureGuiApplication(); }
    QtEventLoop loop{true};
    std::vector<std::string> log;
};

TEST_F(EventLoopTest, TimersRunInTimeOrderAtTheirVirtualTime) {
    loop.after(300, [&] { log.push_back("c@" + std::to_string(loop.nowMs())); });
    loop.after(100, [&] { log.push_back("a@" + std::to_string(loop.nowMs())); });
    loop.after(100, [&] { log.push_back("b@" + std::to_string(loop.nowMs())); });
    const TimerId cancelled = loop.after(200, [&] { log.push_back("cancelled"); });
    loop.cancel(cancelled);
    loop.cancel(999999);  // unknown ids are ignored

    loop.advance(99);
    EXPECT_TRUE(log.empty());
    loop.advance(250);
    EXPECT_EQ(log, (std::vector<std::string>{"a@100", "b@100", "c@300"}));
    EXPECT_EQ(loop.nowMs(), 349);
}

TEST_F(EventLoopTest, RepeatingTimerTicksEveryPeriodUntilCancelled) {
    int ticks = 0;
    RepeatingTimer timer(loop, 1000, [&] { ++ticks; });
    timer.start();
    timer.start();  // a second start changes nothing
    loop.advance(3500);
    EXPECT_EQ(ticks, 3);
    timer.stop();
    loop.advance(5000);
    EXPECT_EQ(ticks, 3);

    // A timer that cancels itself while it runs.
    TimerId self = 0;
    int runs = 0;
    self = loop.every(10, [&] {
        if (++runs == 2)
            loop.cancel(self);
    });
    loop.advance(100);
    EXPECT_EQ(runs, 2);
}

TEST_F(EventLoopTest, DisplayUpdatesRunAtTheDisplayRateAndOncePerKey) {
    int a = 0, b = 0;
    loop.attachDisplayUpdate("a", [&] { ++a; });
    loop.attachDisplayUpdate("a", [&] { a += 100; });  // same key: still the first handler
    loop.attachDisplayUpdate("b", [&] { ++b; });
    EXPECT_TRUE(loop.displayUpdateAttached("a"));
    loop.advance(1000);
    EXPECT_EQ(a, kDisplayRate);
    EXPECT_EQ(b, kDisplayRate);
    loop.detachDisplayUpdate("b");
    EXPECT_FALSE(loop.displayUpdateAttached("b"));
    loop.displayUpdate();
    EXPECT_EQ(a, kDisplayRate + 1);
    EXPECT_EQ(b, kDisplayRate);
}

TEST_F(EventLoopTest, UpdatesPauseWhileNoHandlerHasWorkAndComeBackWhenOneHas) {
    int easing = 0, idle = 0, platform = 0;
    int steps = 0;  // work left to the easing handler
    loop.attachDisplayUpdate(
        "easing", [&] { ++easing, steps = std::max(steps - 1, 0); }, [&] { return steps > 0; });
    loop.attachDisplayUpdate(
        "idle", [&] { ++idle; }, [] { return false; });
    loop.attachPlatformUpdate(
        "platform", [&] { ++platform; }, [] { return false; });
    const std::int64_t before = loop.updatesRun();
    loop.advance(1000);
    EXPECT_EQ(loop.updatesRun(), before) << "nothing to do: no update runs";
    EXPECT_FALSE(loop.displayUpdatesWanted());

    // Work that a timer brings starts the updates at the next tick; every handler runs in them.
    loop.after(100, [&] { steps = 30; });
    loop.advance(1000);
    EXPECT_EQ(easing, 30);
    EXPECT_EQ(idle, 30);
    EXPECT_EQ(platform, 30);
    EXPECT_EQ(loop.updatesRun(), before + 30);

    // A handler without a check always has work: 60 updates in every virtual second.
    loop.attachDisplayUpdate("always", [] {});
    loop.advance(3000);
    EXPECT_EQ(idle, 30 + 3 * kDisplayRate);
    loop.detachDisplayUpdate("always");
    loop.advance(1000);
    EXPECT_EQ(idle, 30 + 3 * kDisplayRate);
}

TEST_F(EventLoopTest, HandlersMayDetachThemselvesAndOthersDuringAnUpdate) {
    loop.attachDisplayUpdate("first", [&] {
        log.push_back("first");
        loop.detachDisplayUpdate("first");
        loop.detachDisplayUpdate("second");
        loop.attachDisplayUpdate("third", [&] { log.push_back("third"); });
    });
    loop.attachDisplayUpdate("second", [&] { log.push_back("second"); });
    loop.displayUpdate();
    loop.displayUpdate();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third"}));
}

TEST_F(EventLoopTest, PostedCallsRunAfterTheCurrentCall) {
    loop.after(10, [&] {
        loop.post([&] { log.push_back("posted"); });
        log.push_back("timer");
    });
    loop.advance(10);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "posted"}));

    log.clear();
    loop.post([&] { log.push_back("outside"); });
    EXPECT_TRUE(log.empty());
    loop.processEvents();
    EXPECT_EQ(log, (std::vector<std::string>{"outside"}));
}

TEST_F(EventLoopTest, AHandlerThatThrowsStopsNothingElse) {
    loop.attachDisplayUpdate("bad", [] { throw std::runtime_error("boom"); });
    loop.attachDisplayUpdate("good", [&] { log.push_back("good"); });
    loop.after(5, [] { throw 42; });
    loop.after(6, [&] { log.push_back("timer"); });
    loop.advance(20);
    EXPECT_EQ(log, (std::vector<std::string>{"timer", "good"}));
}

// The niceness of the calling thread; 0 where threads have none of their own.
int thisThreadsNice() {
#ifdef __linux__
    return ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
#else
    return 0;
#endif
}

// Jobs on the background thread run in their order, each done on the event thread; a check on
// the low-priority thread, even one that never ends by itself, holds none of them up and runs at
// the lowest niceness.
TEST_F(EventLoopTest, ALowPriorityCheckHoldsUpNoBackgroundJob) {
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> checkNice{-100};
    std::atomic<int> jobNice{-100};
    loop.inBackgroundAtLowPriority(
        [&, released] {
            checkNice = thisThreadsNice();
            released.wait();
        },
        [&] { log.push_back("check done"); });
    for (const char* job : {"install 1", "install 2"})
        loop.inBackground([&] { jobNice = thisThreadsNice(); },
                          [&, job] { log.push_back(std::string(job) + " done"); });
    // Real threads: wait, bounded, for what they post.
    const auto waitFor = [&](std::size_t entries) {
        QElapsedTimer waited;
        waited.start();
        while (log.size() < entries && waited.elapsed() < 30000)
            loop.processEvents();
    };
    waitFor(2);
    EXPECT_EQ(log, (std::vector<std::string>{"install 1 done", "install 2 done"}));
    EXPECT_EQ(loop.backgroundJobs(), 1);
    release.set_value();
    waitFor(3);
    EXPECT_EQ(log.back(), "check done");
    EXPECT_EQ(loop.backgroundJobs(), 0);
    EXPECT_EQ(jobNice, thisThreadsNice());
#ifdef __linux__
    EXPECT_EQ(checkNice, 19);
#endif
}

}  // namespace
}  // namespace miraty::platform::qt
