/*
 * Keeps counts of wrong logins in three tables, by client address, by account and by device nonce,
 * and turns them into growing locks. The caller asks for the remaining lock before it checks a
 * password and reports the outcome afterwards. One mutex guards all three tables: the public calls
 * take it, and the helpers that work on an entry rely on it being held.
 */
#include "login_limiter.h"

#include <arpa/inet.h>

#include <algorithm>

namespace miraty::reportserver {

LoginLimiter::LoginLimiter(std::function<Clock::time_point()> now) : now_(std::move(now)) {}

// An IPv4 address does not parse as IPv6 and is its own key; 2001:db8:1:2:3:4:5:6 becomes
// 2001:db8:1:2::/64.
std::string LoginLimiter::addressKey(const std::string& address) {
    in6_addr v6{};
    if (::inet_pton(AF_INET6, address.c_str(), &v6) != 1)
        return address;
    std::fill(v6.s6_addr + 8, v6.s6_addr + 16, 0);
    char text[INET6_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET6, &v6, text, sizeof text);
    return std::string(text) + "/64";
}

// The reference points into the table, so it must not be used after the mutex is released: another
// call may erase the entry.
LoginLimiter::Entry& LoginLimiter::entry(Table& table, const std::string& key,
                                         Clock::time_point now) {
    // A key already tracked makes the table no larger, so it pushes nobody out.
    if (table.size() >= kMaxTracked && table.find(key) == table.end()) {
        // Full: forget what is old; if nothing is, the entry wrong the longest ago.
        std::erase_if(table, [&](const auto& kv) { return now - kv.second.last > kForgetAfter; });
        if (table.size() >= kMaxTracked)
            table.erase(std::min_element(
                table.begin(), table.end(),
                [](const auto& a, const auto& b) { return a.second.last < b.second.last; }));
    }
    Entry& e = table[key];
    // Starting afresh cannot cut a lock short: a lock ends at most 15 minutes after the last
    // failure, the count an hour after it.
    if (e.failures > 0 && now - e.last > kForgetAfter)
        e = Entry{};
    return e;
}

std::chrono::seconds LoginLimiter::fail(Entry& e, Clock::time_point now) {
    ++e.failures;
    e.last = now;
    if (e.failures < kFreeFailures)
        return std::chrono::seconds(0);
    // The fifth failure gives 1 << 0 = 1 s, the tenth 32 s, the fifteenth 1024 s cut to 900. The
    // cap of 20 keeps the shift in range however high the count climbs.
    const int doublings = std::min(e.failures - kFreeFailures, 20);
    const auto lock = std::min(std::chrono::seconds(1LL << doublings), kLongestLock);
    e.lockedUntil = now + lock;
    return lock;
}

std::optional<int> LoginLimiter::lockedFor(const std::string& address, const std::string& account) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    Clock::time_point until{};
    for (auto [table, key] :
         {std::pair{&addresses_, addressKey(address)}, std::pair{&accounts_, account}}) {
        // Looked up with find(), not entry(), so that asking adds no entry and evicts none.
        const auto it = table->find(key);
        if (it != table->end())
            until = std::max(until, it->second.lockedUntil);
    }
    return secondsUntil(until, now);
}

std::optional<int> LoginLimiter::secondsUntil(Clock::time_point until, Clock::time_point now) {
    if (until <= now)
        return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - now).count();
    // Rounded up: 1500 ms left is told as 2 s, so a client that waits as told is not early.
    return static_cast<int>((left + 999) / 1000);
}

std::optional<int> LoginLimiter::deviceLockedFor(const std::string& nonce) {
    std::lock_guard lock(mutex_);
    const auto it = devices_.find(nonce);
    return it == devices_.end() ? std::nullopt : secondsUntil(it->second.lockedUntil, now_());
}

LoginLimiter::Failure LoginLimiter::deviceFailed(const std::string& nonce) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    Entry& byDevice = entry(devices_, nonce, now);
    const auto locked = fail(byDevice, now);
    return {0, byDevice.failures, locked};
}

void LoginLimiter::deviceSucceeded(const std::string& nonce) {
    std::lock_guard lock(mutex_);
    devices_.erase(nonce);
}

LoginLimiter::Failure LoginLimiter::failed(const std::string& address, const std::string& account) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    Entry& byAddress = entry(addresses_, addressKey(address), now);
    const auto addressLock = fail(byAddress, now);
    Entry& byAccount = entry(accounts_, account, now);
    const auto accountLock = fail(byAccount, now);
    return {byAddress.failures, byAccount.failures, std::max(addressLock, accountLock)};
}

void LoginLimiter::succeeded(const std::string& address, const std::string& account) {
    std::lock_guard lock(mutex_);
    addresses_.erase(addressKey(address));
    accounts_.erase(account);
}

}  // namespace miraty::reportserver
