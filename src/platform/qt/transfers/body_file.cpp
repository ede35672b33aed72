/*
 * Writes a download's body to a file while digesting it, and keeps a small side file with the
 * length and validator so that a broken transfer can go on. held tells what an earlier run left;
 * then startAfresh or continueAfter opens the file, write adds the bytes, and finish or abandon
 * ends it. The digest must cover the file from its first byte, so continuing means reading the old
 * bytes again. A failed write or close sets failed_, which makes the ending methods remove the
 * file.
 */
#include "platform/qt/transfers/body_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <filesystem>
#include <sstream>

#include "platform/files.h"
#include "platform/network.h"

namespace miraty::platform::qt {
namespace {

// Bounds the memory used when old bytes are digested again, however large the file is.
constexpr std::size_t kRehashPiece = 1024 * 1024;

}  // namespace

BodyFile::BodyFile(std::string path) : path_(std::move(path)) {}

BodyFile::~BodyFile() {
    // finish and abandon both close the descriptor and settle what stays on storage, so only a
    // file still open needs handling here.
    if (fd_ < 0)
        return;
    close();  // the transfer was dropped (the app ending): kept when it can be continued
    if (!keeps_ || failed_)
        remove(path_);
}

void BodyFile::remove(const std::string& path) {
    // The validator goes first: if the app dies between the two steps, the body left behind has no
    // validator and held reports nothing to continue.
    Files::remove(downloadValidatorPath(path));
    Files::remove(path);
}

void BodyFile::close() {
    // A close can report a write error that came late, so it counts as a failed write.
    if (fd_ >= 0 && ::close(fd_) != 0)
        failed_ = true;
    fd_ = -1;
}

BodyFile::Held BodyFile::held() const {
    Held held;
    const auto kept = Files::read(downloadValidatorPath(path_));
    struct stat st {};
    if (!kept || ::stat(path_.c_str(), &st) != 0)
        return {};
    std::istringstream in(std::string(kept->begin(), kept->end()));
    std::string validator;
    // The side file holds the length, a space, then the validator up to the end of the line, which
    // may itself contain spaces as a Last-Modified date does.
    if (!(in >> held.length) || !std::getline(in >> std::ws, validator) || validator.empty())
        return {};
    held.validator = validator;
    held.offset = static_cast<std::int64_t>(st.st_size);
    // With a length of 1000, a file of 400 bytes continues at offset 400 and one of 1000 is whole;
    // an empty file or one of 1200 bytes gives an empty Held.
    if (held.offset > 0 && held.offset == held.length)
        return {0, held.length, held.validator, true};
    if (held.offset <= 0 || held.offset >= held.length)
        return {};
    return held;
}

bool BodyFile::startAfresh(const std::string& validator, std::int64_t length) {
    close();
    // Removed before the file is truncated, so the old validator cannot end up describing bytes of
    // the new body.
    Files::remove(downloadValidatorPath(path_));
    keeps_ = false;
    failed_ = false;
    began_ = true;
    digest_ = std::make_unique<Sha256>();
    Files::createDirectories(std::filesystem::path(path_).parent_path().string());
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0)
        return false;
    if (!validator.empty() && length > 0) {
        const std::string kept = std::to_string(length) + " " + validator + "\n";
        // Unflushed: a validator lost with a power cut only means the next download starts
        // again.
        keeps_ =
            Files::writeUnflushed(downloadValidatorPath(path_), Bytes(kept.begin(), kept.end()));
    }
    return true;
}

bool BodyFile::continueAfter(const Held& held) {
    close();
    failed_ = false;
    began_ = true;
    keeps_ = true;  // what was there stays unless this write fails
    digest_ = std::make_unique<Sha256>();
    // Opened for reading too, as the bytes already there have to pass through the new digest.
    fd_ = ::open(path_.c_str(), O_RDWR | O_CLOEXEC);
    if (fd_ < 0)
        return false;
    // The digest state of the bytes already there, then the new ones go after them.
    std::string piece(kRehashPiece, '\0');
    std::int64_t left = held.offset;
    while (left > 0) {
        const ssize_t n =
            ::read(fd_, piece.data(),
                   static_cast<std::size_t>(std::min<std::int64_t>(left, kRehashPiece)));
        if (n < 0 && errno == EINTR)
            continue;
        // End of file before held.offset means the file is shorter than held reported, so it
        // cannot be continued.
        if (n <= 0)
            return false;
        digest_->add(piece.data(), static_cast<std::size_t>(n));
        left -= n;
    }
    // Cuts off whatever lies beyond the offset, so the new bytes directly follow the digested
    // ones.
    if (::lseek(fd_, held.offset, SEEK_SET) != held.offset || ::ftruncate(fd_, held.offset) != 0)
        return false;
    return true;
}

bool BodyFile::write(const char* data, std::size_t size) {
    if (fd_ < 0 || failed_)
        return false;
    // Digested before the write is known to succeed; this does no harm, as finish returns no
    // digest once failed_ is set.
    digest_->add(data, size);
    failed_ = !writeAll(fd_, reinterpret_cast<const std::uint8_t*>(data), size);
    return !failed_;
}

std::string BodyFile::finish() {
    close();
    Files::remove(downloadValidatorPath(path_));
    keeps_ = false;
    if (failed_ || !digest_) {
        Files::remove(path_);
        return {};
    }
    return digest_->hex();
}

void BodyFile::abandon(bool resumable) {
    close();
    if (!began_)
        return;
    if (!resumable || !keeps_ || failed_) {
        keeps_ = false;
        remove(path_);
    }
}

}  // namespace miraty::platform::qt
