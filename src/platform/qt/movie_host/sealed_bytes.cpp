/*
 * Copies bytes into an anonymous memory file that is sealed once filled, and reads such a file
 * back after checking its seals, type and size.
 */
#include "platform/qt/movie_host/sealed_bytes.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace miraty::platform::qt {

namespace {
constexpr int kSeals = F_SEAL_WRITE | F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_SEAL;
}

int sealedCopy(const Bytes& bytes) {
    const int fd = ::memfd_create("movie-file", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0)
        return -1;
    // The seals come last because F_SEAL_WRITE would refuse the writing itself.
    if (!writeAll(fd, bytes.data(), bytes.size()) || ::fcntl(fd, F_ADD_SEALS, kSeals) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

std::optional<Bytes> readSealed(int fd, std::size_t maxBytes) {
    struct stat st {};
    const int seals = fd >= 0 ? ::fcntl(fd, F_GET_SEALS) : -1;
    std::optional<Bytes> out;
    // The seals are tested before the size is taken: with them in place neither size nor content
    // can change during the reads below.
    if (seals >= 0 && (seals & kSeals) == kSeals && ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) <= maxBytes) {
        Bytes bytes(static_cast<std::size_t>(st.st_size));
        std::size_t done = 0;
        while (done < bytes.size()) {
            // Reading at explicit offsets ignores the file position, which duplicated descriptors
            // share.
            const ssize_t n =
                ::pread(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
            if (n <= 0)
                break;
            done += static_cast<std::size_t>(n);
        }
        if (done == bytes.size())
            out = std::move(bytes);
    }
    if (fd >= 0)
        ::close(fd);
    return out;
}

}  // namespace miraty::platform::qt
