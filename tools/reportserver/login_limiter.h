#pragma once
// Wrong passwords slow their senders down: after kFreeFailures wrong logins in a row from one
// client address, or for one account, that address or account is locked for 1 s, and each
// further wrong login doubles the lock, up to kLongestLock. A right password clears both
// counts; a count is forgotten kForgetAfter after its last wrong login. While locked, a login
// is refused before its password is checked, so a guesser costs no hashing either.
//
//   LoginLimiter limiter(clock);
//   if (auto wait = limiter.lockedFor(address, account)) -> 429, Retry-After: *wait
//   limiter.failed(address, account) / limiter.succeeded(address, account)
//
// A browser with a valid device cookie (device_cookie.h) is counted by its cookie alone: other
// people's wrong logins never lock it, and its own lock only it:
//   limiter.deviceLockedFor(nonce), limiter.deviceFailed(nonce), limiter.deviceSucceeded(nonce)
//
// IPv6 addresses count by their /64 network (one machine can have all of its addresses).
// Memory is bounded: at most kMaxTracked addresses and accounts each are remembered.
#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>

namespace miraty::reportserver {

class LoginLimiter {
  public:
    using Clock = std::chrono::steady_clock;
    static constexpr int kFreeFailures = 5;
    static constexpr std::chrono::seconds kLongestLock{15 * 60};
    static constexpr std::chrono::hours kForgetAfter{1};
    static constexpr std::size_t kMaxTracked = 10000;

    // What a wrong login did: the counts and the lock it started (0 s: none).
    struct Failure {
        int addressFailures = 0, accountFailures = 0;
        std::chrono::seconds lock{0};
    };

    explicit LoginLimiter(std::function<Clock::time_point()> now = Clock::now);

    // Whole seconds until the address or the account may try again, nullopt when both may.
    std::optional<int> lockedFor(const std::string& address, const std::string& account);
    Failure failed(const std::string& address, const std::string& account);
    void succeeded(const std::string& address, const std::string& account);
    // The same for a browser known by its device cookie's nonce (addressFailures stays 0).
    std::optional<int> deviceLockedFor(const std::string& nonce);
    Failure deviceFailed(const std::string& nonce);
    void deviceSucceeded(const std::string& nonce);

  private:
    struct Entry {
        int failures = 0;
        Clock::time_point last{}, lockedUntil{};
    };
    using Table = std::unordered_map<std::string, Entry>;
    static std::string addressKey(const std::string& address);
    Entry& entry(Table& table, const std::string& key, Clock::time_point now);
    std::chrono::seconds fail(Entry& e, Clock::time_point now);
    static std::optional<int> secondsUntil(Clock::time_point until, Clock::time_point now);

    std::function<Clock::time_point()> now_;
    std::mutex mutex_;
    Table addresses_, accounts_, devices_;
};

}  // namespace miraty::reportserver
