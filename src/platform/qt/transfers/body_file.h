#pragma once
// The file a download's body goes to as it arrives, digested as it passes, and resumable: when
// the answer names a validator (ETag, else Last-Modified) and a length, they are kept beside
// the file (downloadValidatorPath) before its first byte, so a transfer broken off, or an app
// killed, leaves a file the next download continues rather than starts again. Used on the
// transfer thread only.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/digest.h"

namespace miraty::platform::qt {

class BodyFile {
  public:
    // What a file left earlier holds, read from it and its validator: offset 0 when nothing
    // can be continued.
    struct Held {
        std::int64_t offset = 0;
        std::int64_t length = 0;
        std::string validator;
        // The file holds length bytes already (offset is then 0: nothing is left to continue).
        bool whole = false;
    };

    explicit BodyFile(std::string path);
    ~BodyFile();  // closes; a body neither finished nor kept is removed
    BodyFile(const BodyFile&) = delete;
    BodyFile& operator=(const BodyFile&) = delete;

    Held held() const;
    // A whole body begins: the file starts empty; validator and length are kept beside it when
    // both are known (else nothing is kept, and a break loses the bytes).
    bool startAfresh(const std::string& validator, std::int64_t length);
    // The rest of the body begins at held.offset: the bytes there are digested once and the
    // new ones appended.
    bool continueAfter(const Held& held);
    bool write(const char* data, std::size_t size);
    // The whole body is there: closes it (not flushed) and drops its validator; the digest of
    // every byte, or empty when a write failed.
    std::string finish();
    // The body broke off: the file and its validator stay when they can be continued
    // (resumable), else both are removed. A file this download did not begin writing (the
    // answer never came) stays as it was.
    void abandon(bool resumable);
    bool canResume() const { return keeps_; }

    // Removes the file and its validator.
    static void remove(const std::string& path);

  private:
    void close();

    std::string path_;
    int fd_ = -1;
    bool failed_ = false;
    bool began_ = false;  // this download began writing it
    bool keeps_ = false;  // its validator is on storage
    std::unique_ptr<Sha256> digest_;
};

}  // namespace miraty::platform::qt
