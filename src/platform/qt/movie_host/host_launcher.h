#pragma once
// How the app starts a program built for its own machine (the movie host). On a device the
// program runs as it is. Where the app itself runs under user-mode emulation that the kernel
// does not know of (a cross build's tests and its build-time movie check: nothing is registered
// with binfmt_misc, so an emulated program cannot exec another one), MIRATY_EMULATOR holds the
// emulator's command words, separated by spaces ("qemu-aarch64-static -L /"), and such a
// program is started through them. Other programs (a script, the build machine's own) run as
// they are.
#include <string>
#include <vector>

namespace miraty::platform::qt {

inline constexpr const char* kEmulatorVariable = "MIRATY_EMULATOR";

// The words of MIRATY_EMULATOR, the first one found on PATH when it names no folder; empty when
// it is unset or blank.
std::vector<std::string> emulatorWords();

// Whether path is an ELF program for the machine this code was built for.
bool builtForThisMachine(const std::string& path);

// How many times slower program runs here than on a device: kEmulatedSlowdown when it is started
// through the emulator, else 1. Limits in time on such a program grow alike.
inline constexpr int kEmulatedSlowdown = 5;
int slowdownOf(const std::string& program,
               const std::vector<std::string>& emulator = emulatorWords());

// argv (argv[0] a path) as this machine starts it: with the emulator's words in front when
// there are any and argv[0] is built for this machine, else unchanged.
std::vector<std::string> launchCommand(std::vector<std::string> argv,
                                       const std::vector<std::string>& emulator = emulatorWords());

}  // namespace miraty::platform::qt
