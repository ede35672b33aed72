#pragma once
// The report service's log: one line per event on standard error (the journal under systemd),
// written whole, so lines from several threads never mix.
#include <unistd.h>

#include <string>

namespace miraty::reportserver {

inline void logLine(const std::string& text) {
    const std::string line = "miraty-report-server: " + text + "\n";
    [[maybe_unused]] const ssize_t written = ::write(STDERR_FILENO, line.data(), line.size());
}

}  // namespace miraty::reportserver
