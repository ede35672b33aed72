#include "platform/qt/movie_host/host_walls.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>

namespace miraty::platform::qt {

namespace {

// What the host may still read (and map to run): Qt, the system's libraries and fonts, its own
// process information (which the sanitizers and Qt look up) and the harmless devices.
constexpr const char* kReadable[] = {"/usr",           "/etc/ld.so.cache",      "/etc/fonts",
                                     "/etc/localtime", "/var/cache/fontconfig", "/proc/self",
                                     "/dev/null",      "/dev/urandom",          "/dev/zero"};

constexpr std::uint64_t kReadOnly =
    LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr std::uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_READ_FILE;

// The file system rights Landlock of this ABI version knows: all of them are refused unless a
// rule above grants them.
std::uint64_t handledFileRights(int abi) {
    std::uint64_t rights = (LANDLOCK_ACCESS_FS_MAKE_SYM << 1) - 1;  // version 1
    if (abi >= 2)
        rights |= 1ULL << 13;  // refer
    if (abi >= 3)
        rights |= 1ULL << 14;  // truncate
    if (abi >= 5)
        rights |= 1ULL << 15;  // ioctl on devices
    return rights;
}

struct Ruleset {
    std::uint64_t handled_access_fs;
    std::uint64_t handled_access_net;
    std::uint64_t scoped;  // version 6
};

struct PathRule {
    std::uint64_t allowed_access;
    std::int32_t parent_fd;
} __attribute__((packed));

constexpr int kPathBeneath = 1;
constexpr std::uint64_t kNetBindTcp = 1, kNetConnectTcp = 2;
// Abstract unix sockets and signals of processes outside the host's own Landlock domain.
constexpr std::uint64_t kScopeAbstractUnixSocket = 1, kScopeSignal = 2;

// The ruleset's size in this ABI version: the parts an older kernel does not know left off.
std::size_t rulesetSize(long abi) {
    if (abi >= 6)
        return sizeof(Ruleset);
    return abi >= 4 ? offsetof(Ruleset, scoped) : offsetof(Ruleset, handled_access_net);
}

}  // namespace

std::string enterMovieHostWalls() {
    const long abi =
        ::syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    // ENOSYS: no Landlock call reaches a kernel that has it (an emulator such as qemu's user
    // mode passes none on) or the kernel has none; EOPNOTSUPP: the kernel has it turned off.
    if (abi < 1)
        return std::string(errno == EOPNOTSUPP ? "Landlock is turned off in this kernel"
                                               : "Landlock is not available in this environment") +
               ": the movie host may read files outside Qt's own and open connections (the URL "
               "walls still refuse them)";
    Ruleset ruleset{handledFileRights(static_cast<int>(abi)),
                    abi >= 4 ? kNetBindTcp | kNetConnectTcp : 0,
                    abi >= 6 ? kScopeAbstractUnixSocket | kScopeSignal : 0};
    const int fd = static_cast<int>(
        ::syscall(SYS_landlock_create_ruleset, &ruleset, rulesetSize(abi), 0));
    if (fd < 0)
        return "Landlock refused the movie host's ruleset";
    for (const char* path : kReadable) {
        const int dir = ::open(path, O_PATH | O_CLOEXEC);
        if (dir < 0)
            continue;
        const bool isDir = ::faccessat(dir, ".", F_OK, 0) == 0;
        PathRule rule{(isDir ? kReadOnly : kFileRights) & ruleset.handled_access_fs, dir};
        ::syscall(SYS_landlock_add_rule, fd, kPathBeneath, &rule, 0);
        ::close(dir);
    }
    const bool entered = ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
                         ::syscall(SYS_landlock_restrict_self, fd, 0) == 0;
    ::close(fd);
    if (!entered)
        return "Landlock could not be entered";
    if (abi < 4)
        return "this kernel's Landlock has no network part: the URL walls alone refuse "
               "connections";
    return abi >= 6 ? std::string()
                    : "this kernel's Landlock does not scope abstract unix sockets and signals "
                      "(the seccomp filter still refuses sockets and signals to others)";
}

}  // namespace miraty::platform::qt
