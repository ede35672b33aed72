/*
 * Hashes a growing buffer on a second thread: filled() publishes how far the bytes reach, follow()
 * digests up to there, and finish() lets the thread take the rest, joins it and reads the digest.
 */
#include "platform/trailing_digest.h"

#include <algorithm>

namespace miraty::platform {
namespace {

// The thread is woken once per this many new bytes, and digests at most this much at a time.
constexpr std::size_t kStep = 1024 * 1024;

}  // namespace

TrailingDigest::TrailingDigest(const std::uint8_t* base) : base_(base) {
    try {
        thread_ = std::thread([this] { follow(); });
    } catch (...) {
        // No thread: running() tells the caller.
    }
}

TrailingDigest::~TrailingDigest() {
    if (!thread_.joinable())
        return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

void TrailingDigest::filled(std::size_t size) {
    {
        std::lock_guard lock(mutex_);
        filled_ = size;
    }
    if (size - told_ >= kStep) {
        told_ = size;
        changed_.notify_all();
    }
}

std::string TrailingDigest::finish(std::size_t size) {
    if (!thread_.joinable())
        return {};
    {
        std::lock_guard lock(mutex_);
        filled_ = size;
        finishing_ = true;
    }
    changed_.notify_all();
    // Only after the join may digest_ be read here. The thread is then no longer joinable, so a
    // second finish() returns empty text.
    thread_.join();
    return digest_.hex();
}

void TrailingDigest::follow() {
    std::size_t done = 0;
    for (;;) {
        std::size_t upTo = 0;
        bool last = false;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [&] { return stopping_ || finishing_ || filled_ - done >= kStep; });
            if (stopping_)
                return;
            // With 2.5 MiB left at finish, two rounds take 1 MiB each and the third, with 0.5 MiB,
            // is the last.
            last = finishing_ && filled_ - done <= kStep;
            upTo = std::min(filled_, done + kStep);
        }
        // Hashing runs outside the lock, so filled() does not wait for it.
        digest_.add(base_ + done, upTo - done);
        done = upTo;
        if (last)
            return;
    }
}

}  // namespace miraty::platform
