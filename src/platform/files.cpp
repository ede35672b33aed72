/*
 * Carries out the file operations on POSIX descriptors, streams and std::filesystem, reporting
 * errors through results instead of exceptions. Whole-file writes and copies share one path: an
 * OutputFile fills a temporary file beside the target, one of its finish calls closes it, and
 * publish renames it into place. Until that rename the old target stays untouched, and a failure
 * before it removes the temporary file. The finish calls differ in how far they push the bytes
 * towards storage.
 */
#include "platform/files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace miraty::platform {
namespace fs = std::filesystem;
namespace {

std::string join(const std::string& dir, const std::string& relative) {
    if (dir.empty())
        return relative;
    if (dir.back() == '/')
        return dir + relative;
    return dir + "/" + relative;
}

// create_directories returns false for a folder that already exists, so success is judged by the
// error code and by what is there afterwards.
bool createParent(const fs::path& path) {
    const fs::path parent = path.parent_path();
    if (parent.empty())
        return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    return !ec && fs::is_directory(parent, ec);
}

// The temporary file a whole-file write goes to before it is renamed over the target.
fs::path partPath(const fs::path& target) {
    // Being in the target's folder keeps both names on one file system, which rename needs.
    return Files::temporaryPath(target.string(), "part");
}

// Renames the finished temporary file over the target and flushes the folder that holds it.
bool publish(const fs::path& part, const fs::path& target, bool flushFolder = true) {
    std::error_code ec;
    fs::rename(part, target, ec);
    if (ec) {
        fs::remove(part, ec);
        return false;
    }
    if (!flushFolder)
        return true;
    const fs::path parent = target.parent_path();
    // A bare file name has no parent, so the current folder is flushed. When this flush fails the
    // result is false although the target has already been replaced.
    return Files::sync(parent.empty() ? std::string(".") : parent.string());
}

// The whole file through its ":part" file, renamed over the target; flushed (file and folder)
// or not.
bool writeWhole(const std::string& path, const Bytes& bytes, bool flushed) {
    const fs::path target(path);
    if (path.empty() || !createParent(target))
        return false;
    const fs::path part = partPath(target);
    OutputFile out(part.string());
    // On failure nothing needs removing here: a failed finish unlinks the file itself, and the
    // destructor of out does so after a failed write.
    if (!out.write(bytes.data(), bytes.size()) || !(flushed ? out.finish() : out.finishUnflushed()))
        return false;
    return publish(part, target, flushed);
}

}  // namespace

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        // A result of zero counts as failure too, otherwise the loop could spin without progress.
        if (n <= 0)
            return false;
        // After a short write the rest follows: with 4 of 10 bytes taken, the next call offers the
        // last 6.
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
    if (path.empty() || !createParent(fs::path(path)))
        return;
    // If this fails fd_ stays -1, and write and the finish calls then return false. Truncating
    // drops what an interrupted earlier run left under the same name.
    fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
}

OutputFile::~OutputFile() {
    if (fd_ < 0)
        return;
    ::close(fd_);
    ::unlink(path_.c_str());
}

bool OutputFile::write(const std::uint8_t* data, std::size_t size) {
    if (fd_ < 0 || failed_)
        return false;
    // A failure sticks, so no later piece can be written after a gap.
    failed_ = !writeAll(fd_, data, size);
    return !failed_;
}

bool OutputFile::finishFlushingLater() {
    return closeAfter(
        [](int fd) { return ::sync_file_range(fd, 0, 0, SYNC_FILE_RANGE_WRITE) == 0; });
}

bool OutputFile::finishUnflushed() {
    return closeAfter([](int) { return true; });
}

bool OutputFile::finish() {
    return closeAfter([](int fd) { return ::fsync(fd) == 0; });
}

// Runs the flush, closes, and removes the file unless every write, the flush and the close
// succeeded.
bool OutputFile::closeAfter(bool (*flush)(int fd)) {
    // A second finish call returns false and leaves the file from the first one alone.
    if (fd_ < 0)
        return false;
    const bool flushed = !failed_ && flush(fd_);
    const bool closed = ::close(fd_) == 0;
    // Tells the destructor that the file is dealt with; otherwise it would close the descriptor
    // again and unlink a finished file.
    fd_ = -1;
    if (flushed && closed)
        return true;
    ::unlink(path_.c_str());
    return false;
}

std::string Files::inInstall(const std::string& relative) const {
    return join(dirs_.install, relative);
}

std::string Files::inStorage(const std::string& relative) const {
    return join(dirs_.appStorage, relative);
}

bool Files::exists(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::exists(path, ec);
}

bool Files::isDirectory(const std::string& path) {
    std::error_code ec;
    return !path.empty() && fs::is_directory(path, ec);
}

bool Files::createDirectories(const std::string& path) {
    std::error_code ec;
    fs::create_directories(path, ec);
    return !ec && fs::is_directory(path, ec);
}

std::optional<Bytes> Files::read(const std::string& path) {
    std::error_code ec;
    // Folders and devices are refused before opening; a symbolic link to a regular file passes.
    if (!fs::is_regular_file(path, ec))
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    Bytes bytes;
    // The size serves only to reserve memory. The loop reads to the end whatever it says, so a
    // failed query costs reallocations and no data.
    const auto size = fs::file_size(path, ec);
    if (!ec)
        bytes.reserve(static_cast<std::size_t>(size));
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        bytes.insert(bytes.end(), buffer, buffer + in.gcount());
    }
    if (in.bad())
        return std::nullopt;
    return bytes;
}

bool Files::write(const std::string& path, const Bytes& bytes) {
    return writeWhole(path, bytes, true);
}

bool Files::writeUnflushed(const std::string& path, const Bytes& bytes) {
    return writeWhole(path, bytes, false);
}

bool Files::copy(const std::string& from, const std::string& to) {
    std::error_code ec;
    if (!fs::is_regular_file(from, ec) || to.empty())
        return false;
    const fs::path target(to);
    if (!createParent(target))
        return false;
    std::ifstream in(from, std::ios::binary);
    if (!in)
        return false;
    const fs::path part = partPath(target);
    OutputFile out(part.string());
    char buffer[64 * 1024];
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        if (!out.write(reinterpret_cast<const std::uint8_t*>(buffer),
                       static_cast<std::size_t>(in.gcount())))
            return false;
    }
    // The read error is tested before finish, so a source that breaks off halfway is never
    // published as a complete copy.
    if (in.bad() || !out.finish())
        return false;
    return publish(part, target);
}

bool Files::remove(const std::string& path) {
    std::error_code ec;
    // A path that does not exist gives false here, whereas removeTree returns true for it.
    return !path.empty() && fs::remove(path, ec) && !ec;
}

bool Files::removeTree(const std::string& path) {
    std::error_code ec;
    if (path.empty())
        return false;
    fs::remove_all(path, ec);
    // The link itself is examined, not its target, so a dangling link left behind still counts as
    // something left.
    return !fs::exists(fs::symlink_status(path, ec));
}

bool Files::rename(const std::string& from, const std::string& to) {
    std::error_code ec;
    // The folder is not flushed, so a caller that needs the new name to survive a power cut must
    // sync it.
    fs::rename(from, to, ec);
    return !ec;
}

std::vector<std::string> Files::list(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    // An error partway ends the loop, and the names gathered so far are returned.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        names.push_back(it->path().filename().string());
    return names;
}

bool Files::sync(const std::string& path) {
    // Read-only access is enough for fsync and lets folders be opened as well.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string Files::temporaryPath(const std::string& path, const std::string& purpose) {
    return path + kTemporaryMark + purpose;
}

std::optional<std::uint64_t> Files::freeSpace(const std::string& path) {
    std::error_code ec;
    fs::path probe(path);
    // Climbs to the nearest existing parent: for /a/b/c with only /a present, /a is measured. The
    // root is its own parent, which ends the climb there.
    while (!probe.empty() && !fs::exists(probe, ec)) {
        if (probe == probe.parent_path())
            break;
        probe = probe.parent_path();
    }
    // A relative path with no existing part climbs to an empty one, so the current folder stands
    // in.
    if (probe.empty())
        probe = fs::current_path(ec);
    const fs::space_info info = fs::space(probe, ec);
    if (ec)
        return std::nullopt;
    // This is the space an unprivileged process may use, which can be less than what is free.
    return static_cast<std::uint64_t>(info.available);
}

}  // namespace miraty::platform
