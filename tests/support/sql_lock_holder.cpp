#include "sql_lock_holder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace miraty::test {
namespace {

bool writeAllTo(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

// The holder is SQLite's own shell, a program of its own (started at once after the fork, so
// nothing of this test's threads runs in the child): it reads its commands from a pipe, says
// "ready" once the SQL ran, and stops at the first failing command (-bail) with a failure status.
SqlLockHolder::SqlLockHolder(const std::string& path, const std::string& sql) {
    int down[2], up[2];
    if (::pipe2(down, O_CLOEXEC) != 0 || ::pipe2(up, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "no pipe";
        return;
    }
    pid_ = ::fork();
    if (pid_ == 0) {
        ::dup2(down[0], STDIN_FILENO);
        ::dup2(up[1], STDOUT_FILENO);
        ::execlp("sqlite3", "sqlite3", "-bail", path.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(down[0]);
    ::close(up[1]);
    toChild_ = down[1];
    const bool sent =
        pid_ > 0 && writeAllTo(toChild_, ".timeout 10000\n" + sql + "\n.print ready\n");
    std::string answer;
    char c = 0;
    while (sent && answer.find("ready\n") == std::string::npos && ::read(up[0], &c, 1) == 1)
        answer += c;
    if (answer.find("ready\n") == std::string::npos)
        ADD_FAILURE() << "the lock holder could not take its lock: " << answer;
    ::close(up[0]);
}

SqlLockHolder::~SqlLockHolder() {
    committed();
}

void SqlLockHolder::release(int delayMs) {
    if (released_ || toChild_ < 0)
        return;
    released_ = true;
    std::string commands = "COMMIT;\n.quit\n";
    if (delayMs > 0) {
        commands = ".shell sleep " + std::to_string(delayMs / 1000) + "." +
                   std::to_string(1000 + delayMs % 1000).substr(1) + "\n" + commands;
    }
    if (!writeAllTo(toChild_, commands))
        ADD_FAILURE() << "the lock holder is gone";
    ::close(toChild_);
    toChild_ = -1;
}

bool SqlLockHolder::committed() {
    release();
    if (pid_ > 0) {
        while (::waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
        }
        pid_ = -1;
    }
    return WIFEXITED(status_) && WEXITSTATUS(status_) == 0;
}

}  // namespace miraty::test
