/*
 * Works out the command that starts a program, with or without an emulator in front. The
 * environment gives the emulator's words, and the program's ELF header tells whether they apply to
 * it. launchCommand and slowdownOf make the same test, so a program gets the longer time limits
 * just when it is started through the emulator.
 */
#include "platform/qt/movie_host/host_launcher.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace miraty::platform::qt {

namespace {

#if defined(__aarch64__)
constexpr std::uint16_t kOwnMachine = EM_AARCH64;
#elif defined(__x86_64__)
constexpr std::uint16_t kOwnMachine = EM_X86_64;
#else
constexpr std::uint16_t kOwnMachine = EM_NONE;
#endif

// A program name without a slash, as a shell finds it on PATH (the host is started with execve,
// which does not look); unchanged when it has a slash or is on no PATH entry.
std::string onPath(const std::string& program) {
    if (program.find('/') != std::string::npos)
        return program;
    const char* path = std::getenv("PATH");
    std::istringstream entries(path ? path : "/usr/bin:/bin");
    for (std::string dir; std::getline(entries, dir, ':');) {
        // An empty entry of PATH means the current folder, as in a shell.
        const std::string candidate = (dir.empty() ? "." : dir) + "/" + program;
        if (::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return program;
}

}  // namespace

std::vector<std::string> emulatorWords() {
    std::vector<std::string> words;
    const char* value = std::getenv(kEmulatorVariable);
    std::istringstream list(value ? value : "");
    // Words are split at white space alone, so quotes have no effect; only the first is a program
    // to look up.
    for (std::string word; list >> word;)
        words.push_back(words.empty() ? onPath(word) : word);
    return words;
}

bool builtForThisMachine(const std::string& path) {
    Elf64_Ehdr header{};
    std::ifstream file(path, std::ios::binary);
    // A file that cannot be opened or is shorter than an ELF header, such as a tiny script, ends
    // here.
    if (!file.read(reinterpret_cast<char*>(&header), sizeof header))
        return false;
    return std::equal(header.e_ident, header.e_ident + SELFMAG, ELFMAG) &&
           header.e_machine == kOwnMachine;
}

int slowdownOf(const std::string& program, const std::vector<std::string>& emulator) {
    return !emulator.empty() && builtForThisMachine(program) ? kEmulatedSlowdown : 1;
}

std::vector<std::string> launchCommand(std::vector<std::string> argv,
                                       const std::vector<std::string>& emulator) {
    if (emulator.empty() || argv.empty() || !builtForThisMachine(argv[0]))
        return argv;
    // Emulator words {"/usr/bin/qemu", "-L", "/"} and argv {"/app", "-x"} give {"/usr/bin/qemu",
    // "-L", "/", "/app", "-x"}.
    std::vector<std::string> command = emulator;
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

}  // namespace miraty::platform::qt
