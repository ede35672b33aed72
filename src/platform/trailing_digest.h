#pragma once
// A SHA-256 taken on a thread of its own over a buffer that fills in place (a download reserved
// at its announced length): the filler tells how far the bytes are good, and the digest follows
// behind, so taking it costs the filler next to nothing.
//
//   TrailingDigest digest(buffer.data());      // the buffer must not move until finish()
//   ... append to buffer; digest.filled(buffer.size()); ...
//   std::string hex = digest.finish(buffer.size());
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "platform/digest.h"

namespace miraty::platform {

class TrailingDigest {
  public:
    explicit TrailingDigest(const std::uint8_t* base);
    // Stops the thread; a digest not finished is dropped.
    ~TrailingDigest();
    TrailingDigest(const TrailingDigest&) = delete;
    TrailingDigest& operator=(const TrailingDigest&) = delete;

    // False when no thread could be had: the caller takes the digest itself.
    bool running() const { return thread_.joinable(); }
    // The first size bytes are in place.
    void filled(std::size_t size);
    // The digest of the first size bytes (all filled), as lower-case hex; empty when it failed.
    std::string finish(std::size_t size);

  private:
    void follow();

    const std::uint8_t* base_;
    Sha256 digest_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::size_t filled_ = 0;  // under mutex_
    std::size_t told_ = 0;    // the filler's own: how far the thread was last woken for
    bool finishing_ = false;  // under mutex_
    bool stopping_ = false;   // under mutex_
    std::thread thread_;
};

}  // namespace miraty::platform
