#pragma once
// What a process and the processes it started cost together, from /proc: the CPU time its
// children (the movie hosts) have used, and the proportional set size of it and them.
#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

namespace miraty::bench {

// The children of this process, each with the CPU seconds (user and system) it has used.
inline std::map<pid_t, double> childrenCpuSeconds() {
    std::map<pid_t, double> children;
    DIR* proc = ::opendir("/proc");
    if (!proc)
        return children;
    const pid_t self = ::getpid();
    while (const dirent* entry = ::readdir(proc)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0)
            continue;
        FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (!f)
            continue;
        int parent = 0;
        unsigned long user = 0, system = 0;
        // pid (comm) state ppid, then nine numbers, then utime and stime.
        const int got = std::fscanf(f, "%*d %*s %*c %d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu",
                                    &parent, &user, &system);
        std::fclose(f);
        if (got == 3 && parent == self)
            children[pid] = double(user + system) / double(::sysconf(_SC_CLK_TCK));
    }
    ::closedir(proc);
    return children;
}

// The CPU seconds the children used since `before` (a child started since counts whole).
inline double childrenCpuSince(const std::map<pid_t, double>& before) {
    double used = 0;
    for (const auto& [pid, seconds] : childrenCpuSeconds()) {
        const auto was = before.find(pid);
        used += seconds - (was == before.end() ? 0 : was->second);
    }
    return used;
}

// A process's proportional set size in MiB (0 when it cannot be read).
inline double pssMib(pid_t pid) {
    FILE* f = std::fopen(("/proc/" + std::to_string(pid) + "/smaps_rollup").c_str(), "r");
    if (!f)
        return 0;
    char line[256];
    double kib = 0;
    while (std::fgets(line, sizeof line, f))
        if (std::sscanf(line, "Pss: %lf kB", &kib) == 1)
            break;
    std::fclose(f);
    return kib / 1024;
}

// This process's PSS and its children's together, in MiB.
inline double familyPssMib() {
    double total = pssMib(::getpid());
    for (const auto& child : childrenCpuSeconds())
        total += pssMib(child.first);
    return total;
}

}  // namespace miraty::bench
