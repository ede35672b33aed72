#pragma once
// Storage failures in the service's log, so that IT hears of them: the first failure of a kind
// (storing cards, reading for the teachers' pages, teachers' sessions) is one line with its
// reason; further ones make at most one line a second for that kind, with how many came
// since the line before; the first success after failures makes a line saying storage works
// again and how many failed.
//
//   StorageLog storage(logLine);
//   if (!db.add(card)) storage.failed("storing report cards", db.lastError());
//   else storage.worked("storing report cards");
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

namespace miraty::reportserver {

class StorageLog {
  public:
    using Clock = std::chrono::steady_clock;
    using Log = std::function<void(const std::string&)>;
    explicit StorageLog(Log log, std::function<Clock::time_point()> now = Clock::now);

    void failed(const std::string& kind, const std::string& reason);
    void worked(const std::string& kind);

  private:
    struct Kind {
        long failures = 0;  // since storage of this kind last worked
        long unlogged = 0;  // since the last line
        Clock::time_point firstFailure{}, lastLine{};
    };
    Log log_;
    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    std::map<std::string, Kind> kinds_;
};

}  // namespace miraty::reportserver
