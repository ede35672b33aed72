// The storage log on a manual clock: the first failure of a kind is a line with its reason,
// further ones at most a line a second with how many came between, and the first success a
// line with how many failed.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "storage_log.h"

namespace miraty::test {
namespace {

using reportserver::StorageLog;
using namespace std::chrono_literals;

StorageLog::Clock::time_point manualNow;

TEST(StorageLog, OneLineASecondPerKindWithTheCountAndALineWhenItWorksAgain) {
    manualNow = StorageLog::Clock::time_point{} + 100h;
    std::vector<std::string> lines;
    StorageLog log([&](const std::string& line) { lines.push_back(line); },
                   [] { return manualNow; });
    struct Step {
        std::chrono::milliseconds after;  // on the clock since the step before
        const char* kind;
        bool failed;
        const char* reason;
        const char* line;  // the line this step writes, "" for none
    };
    const Step steps[] = {
        {0ms, "cards", true, "disk I/O error", "storage failed (cards): disk I/O error"},
        {100ms, "cards", true, "disk I/O error", ""},
        {100ms, "pages", true, "locked", "storage failed (pages): locked"},
        {300ms, "cards", true, "disk I/O error", ""},
        {600ms, "cards", true, "database or disk is full",
         "storage failed (cards): database or disk is full (and 2 more failures since the last "
         "line)"},
        {500ms, "cards", false, "", "storage works again (cards) after 4 failures in 1.6 s"},
        {0ms, "cards", false, "", ""},
        {0ms, "pages", true, "locked", "storage failed (pages): locked"},
        {100ms, "pages", true, "locked", ""},
        {0ms, "pages", false, "", "storage works again (pages) after 3 failures in 1.5 s"},
        {0ms, "cards", true, "disk I/O error", "storage failed (cards): disk I/O error"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.kind) + " " + step.line);
        manualNow += step.after;
        const std::size_t before = lines.size();
        if (step.failed)
            log.failed(step.kind, step.reason);
        else
            log.worked(step.kind);
        if (std::string(step.line).empty()) {
            EXPECT_EQ(lines.size(), before);
        } else {
            ASSERT_EQ(lines.size(), before + 1);
            EXPECT_EQ(lines.back(), step.line);
        }
    }
}

}  // namespace
}  // namespace miraty::test
