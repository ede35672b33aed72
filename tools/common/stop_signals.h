#pragma once
// How the servers among the tools end: SIGINT or SIGTERM, taken by the main thread alone.
//   blockStopSignals();        // first thing in main(), before any thread starts
//   ... start the server ...
//   waitForStopSignal();       // returns on Ctrl+C or SIGTERM; then stop the server
#include <pthread.h>
#include <signal.h>

#include <csignal>

namespace miraty::tools {

inline sigset_t stopSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    return signals;
}

// Threads started afterwards inherit the mask, so only waitForStopSignal() sees the signals;
// a peer that closes its connection early is not a signal either.
inline void blockStopSignals() {
    const sigset_t signals = stopSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    std::signal(SIGPIPE, SIG_IGN);
}

inline void waitForStopSignal() {
    const sigset_t signals = stopSignals();
    int received = 0;
    sigwait(&signals, &received);
}

}  // namespace miraty::tools
