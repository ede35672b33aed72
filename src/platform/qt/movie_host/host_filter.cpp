#include "platform/qt/movie_host/host_filter.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#if defined(MIRATY_HAVE_SECCOMP)
#include <seccomp.h>
#endif

namespace miraty::platform::qt {

#if defined(MIRATY_HAVE_SECCOMP)

namespace {

// Refused outright, whatever their arguments.
constexpr int kRefused[] = {
    SCMP_SYS(socket),
    SCMP_SYS(socketpair),
    SCMP_SYS(execve),
    SCMP_SYS(execveat),
    SCMP_SYS(ptrace),
    SCMP_SYS(process_vm_readv),
    SCMP_SYS(process_vm_writev),
    SCMP_SYS(personality),
    SCMP_SYS(keyctl),
    SCMP_SYS(add_key),
    SCMP_SYS(request_key),
    SCMP_SYS(tkill),
    SCMP_SYS(pidfd_send_signal),
    SCMP_SYS(pidfd_open),
    SCMP_SYS(io_uring_setup),
    SCMP_SYS(io_uring_enter),
    SCMP_SYS(io_uring_register),
};

// Signals go to the host's own process only (its first argument, the process).
constexpr int kSignalsToSelf[] = {SCMP_SYS(kill), SCMP_SYS(tgkill), SCMP_SYS(rt_sigqueueinfo),
                                  SCMP_SYS(rt_tgsigqueueinfo)};

}  // namespace

std::string enterMovieHostFilter() {
    // Under a user-mode emulator (a cross build's tests) a filter for this machine's calls would
    // fall on the emulator's own, of another machine, and end it.
    if (const char* emulator = std::getenv("MIRATY_EMULATOR"); emulator && *emulator)
        return "not entered under an emulator (it would filter the emulator's own calls)";
    scmp_filter_ctx filter = ::seccomp_init(SCMP_ACT_ALLOW);
    if (!filter)
        return "no seccomp filter could be made";
    const auto refuse = SCMP_ACT_ERRNO(EPERM);
    int failed = 0;
    for (int call : kRefused)
        failed |= ::seccomp_rule_add(filter, refuse, call, 0);
    const auto self = static_cast<scmp_datum_t>(::getpid());
    for (int call : kSignalsToSelf)
        failed |= ::seccomp_rule_add(filter, refuse, call, 1, SCMP_A0(SCMP_CMP_NE, self));
    // Its rules need no new privileges of their own (the walls before asked for none either).
    failed |= ::seccomp_attr_set(filter, SCMP_FLTATR_CTL_NNP, 1);
    if (failed == 0)
        failed = ::seccomp_load(filter);
    ::seccomp_release(filter);
    if (failed != 0)
        return std::string("the seccomp filter could not be entered (") + std::strerror(-failed) +
               ")";
    return {};
}

#else

std::string enterMovieHostFilter() {
    return "this build has no seccomp filter";
}

#endif

}  // namespace miraty::platform::qt
