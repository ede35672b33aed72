/*
 * Counts failures per kind in kinds_ and decides which become log lines. failed() creates or
 * updates an entry and worked() reports and erases it, so an entry exists just while its kind is
 * failing. Both build the line under mutex_ and log it after release, so a slow log does not hold
 * up other callers.
 */
#include "storage_log.h"

#include <cstdio>

namespace miraty::reportserver {
namespace {

constexpr auto kLineEvery = std::chrono::seconds(1);

std::string seconds(std::chrono::steady_clock::duration d) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f s", std::chrono::duration<double>(d).count());
    return text;
}

}  // namespace

StorageLog::StorageLog(Log log, std::function<Clock::time_point()> now)
    : log_(std::move(log)), now_(std::move(now)) {}

void StorageLog::failed(const std::string& kind, const std::string& reason) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        const auto now = now_();
        Kind& k = kinds_[kind];
        // Failures at 0.0, 0.3, 0.6 and 1.2 s give lines at 0.0 and 1.2, the second one mentioning
        // 2 more.
        if (k.failures++ == 0) {
            k.firstFailure = now;
        } else if (now - k.lastLine < kLineEvery) {
            ++k.unlogged;
            return;
        }
        line = "storage failed (" + kind + "): " + (reason.empty() ? "no reason given" : reason);
        if (k.unlogged > 0)
            line += " (and " + std::to_string(k.unlogged) + " more failures since the last line)";
        k.unlogged = 0;
        k.lastLine = now;
    }
    log_(line);
}

void StorageLog::worked(const std::string& kind) {
    std::string line;
    {
        std::lock_guard lock(mutex_);
        const auto it = kinds_.find(kind);
        // Success with no failure before it logs nothing.
        if (it == kinds_.end())
            return;
        line = "storage works again (" + kind + ") after " + std::to_string(it->second.failures) +
               (it->second.failures == 1 ? " failure" : " failures") + " in " +
               seconds(now_() - it->second.firstFailure);
        kinds_.erase(it);
    }
    log_(line);
}

}  // namespace miraty::reportserver
