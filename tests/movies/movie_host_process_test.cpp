// The app's side of a movie host process, against real processes (a shell playing the host):
// lines both ways, and every way a host ends named: by itself, crashed, silent past its answer
// limit, chattering without answering, grown past its memory limit; and the launch through a
// cross build's emulator (MIRATY_EMULATOR).
#include <elf.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/qt/movie_host/host_launcher.h"
#include "platform/qt/movie_host/host_process.h"

namespace miraty {
namespace {

using platform::qt::MovieHostEnd;
using platform::qt::MovieHostLimits;
using platform::qt::MovieHostProcess;
using How = MovieHostEnd::How;
namespace fs = std::filesystem;

// Plays short shell scripts as a host, with descriptor 3 as its line channel, and checks the lines
// received, the way the host ended and the wording of the reason. The path through runHost is
// start, then next until it yields nothing, then end. The launch tests instead compare the command
// line built for a program with the one expected, using files in a scratch folder and the emulator
// variable. That variable belongs to the whole process, so the tests change it only through an
// object that restores it.
struct HostRun {
    std::vector<std::string> lines;
    MovieHostEnd end;
    std::string reason;
};

// Tells the host process which lines count as an answer. A line refused here must not put off the
// answer limit, or the endlessly chattering script would never be killed.
bool answersOnly(std::string_view line) {
    return line != "chatter";
}

// Runs one script to its end and gathers what it said. A host that does not start leaves the lines
// empty, and its end is still reported.
HostRun runHost(const std::string& script, MovieHostLimits limits) {
    MovieHostProcess host({"/bin/sh", "-c", script}, limits, answersOnly);
    HostRun run;
    if (host.start()) {
        // An empty result is the only way out of this loop, so a script that neither ends nor
        // breaks a limit would hold the test here.
        while (auto line = host.next()) {
            if (*line == "ask")
                host.send("question");
            else if (run.lines.size() < 10)
                run.lines.push_back(*line);
        }
    }
    run.end = host.end();
    // The reason is worded from the same limits the host ran under, since its text quotes them, as
    // in "no answer within 400 ms".
    run.reason = run.end.reason(limits);
    return run;
}

TEST(MovieHostProcessTest, EveryEndOfAHostIsNamed) {
    MovieHostLimits quick;
    // Short enough that the silent cases finish quickly, and far below the 30 seconds their
    // scripts would sleep.
    quick.answerMs = 400;
    quick.memoryBytes = std::size_t{96} << 20;
    struct Case {
        const char* what;
        std::string script;
        How how;
        // Compared as a prefix of the actual reason, so the crash case can stop after "signal 11,
        // " and leave the rest of the text open.
        std::string reason;
        std::vector<std::string> lines;
    };
    // Each script writes to descriptor 3 and, where it needs an answer, reads from the same
    // descriptor. In the crash case $$ is the shell's own process id, so the host itself gets the
    // signal.
    const std::vector<Case> cases = {
        {"ends by itself", "echo one >&3; echo two >&3", How::Exited, "", {"one", "two"}},
        {"answers what it is sent",
         "echo ask >&3; read q <&3; echo \"got $q\" >&3",
         How::Exited,
         "",
         {"got question"}},
        {"exits with a status",
         "echo one >&3; exit 4",
         How::Exited,
         "the movie host exited with status 4",
         {"one"}},
        {"crashes", "echo one >&3; kill -SEGV $$", How::Crashed, "crashed (signal 11, ", {"one"}},
        {"falls silent",
         "echo one >&3; sleep 30",
         How::NoAnswer,
         "killed: no answer within 400 ms",
         {"one"}},
        {"chatters without answering",
         "echo one >&3; while :; do echo chatter >&3; done",
         How::NoAnswer,
         "killed: no answer within 400 ms",
         {"one"}},
        {"never speaks", "sleep 30", How::NoAnswer, "killed: no answer within 400 ms", {}},
    };
    for (const Case& c : cases) {
        const HostRun run = runHost(c.script, quick);
        EXPECT_EQ(run.end.how, c.how) << c.what;
        EXPECT_EQ(run.reason.substr(0, c.reason.size()), c.reason) << c.what << ": " << run.reason;
        // What the host said before it ended comes through, in order.
        std::vector<std::string> first = run.lines;
        // Cut to the expected count, so surplus chatter does not fail the comparison: ten recorded
        // lines against one expected compare only the first. Fewer lines than expected stay as
        // they are and fail.
        first.resize(std::min(first.size(), c.lines.size()));
        EXPECT_EQ(first, c.lines) << c.what;
        // The exact count is checked only for hosts that exit by themselves, because a chattering
        // one may have up to ten lines recorded.
        if (c.how == How::Exited) {
            EXPECT_EQ(run.lines.size(), c.lines.size()) << c.what;
        }
        // The sleeping scripts would take 30 seconds on their own, so an end within ten shows that
        // the limit cut them short.
        EXPECT_LT(run.end.seconds, 10.0) << c.what;
    }
}

TEST(MovieHostProcessTest, AHostPastItsMemoryLimitIsKilled) {
    // The script names this exact path, so the test is skipped when python3 is not executable
    // there.
    if (::access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "no python3 to grow a host's memory with";
    MovieHostLimits limits;
    limits.memoryBytes = std::size_t{64} << 20;
    // With exec, python takes over the shell's process, so the memory grows in the very process
    // that was started. It asks for 256 MiB against a limit of 64, then sleeps so that it is still
    // there to be measured.
    const HostRun run = runHost(
        "echo one >&3; exec /usr/bin/python3 -c 'import time\nb = bytearray(256 << 20)\n"
        "time.sleep(30)'",
        limits);
    EXPECT_EQ(run.end.how, How::OverMemory) << run.reason;
    EXPECT_EQ(run.reason, "killed: over its memory limit of 64 MiB");
    EXPECT_GT(run.end.peakBytes, limits.memoryBytes);
}

TEST(MovieHostProcessTest, AProgramThatCannotRunIsNotStartedAndStopKillsARunningHost) {
    // The calls that follow must also hold on a host that never started: no line, no send, and an
    // end that can still be asked for.
    MovieHostProcess missing({"/nonexistent/miraty-movie-host"}, {});
    EXPECT_FALSE(missing.start());
    EXPECT_FALSE(missing.next());
    EXPECT_FALSE(missing.send("anything"));
    EXPECT_EQ(missing.end().how, How::NotStarted);
    EXPECT_EQ(missing.end().reason({}), "the movie host could not be started");

    MovieHostProcess running({"/bin/sh", "-c", "echo one >&3; sleep 30"}, {});
    ASSERT_TRUE(running.start());
    // Waiting for the first line proves the script is running before stop is called.
    EXPECT_EQ(running.next().value_or(""), "one");
    running.stop();
    EXPECT_EQ(running.end().how, How::Stopped);
    // A stop the app asked for has an empty reason, unlike a kill for breaking a limit.
    EXPECT_EQ(running.end().reason({}), "");
    EXPECT_FALSE(running.send("anything"));
}

// A scratch folder, gone at the end of the test.
struct Scratch {
    fs::path dir;
    Scratch() {
        std::string name = (fs::temp_directory_path() / "miraty-launch-XXXXXX").string();
        // mkdtemp writes the chosen letters over the X's in place, which is why the name is a
        // modifiable string and not a literal.
        dir = ::mkdtemp(name.data());
    }
    ~Scratch() { fs::remove_all(dir); }
    fs::path write(const std::string& file, const std::string& bytes) const {
        // The stream is a temporary, closed at the end of this statement, so the bytes are written
        // out before the path is handed back.
        std::ofstream(dir / file, std::ios::binary) << bytes;
        return dir / file;
    }
};

// MIRATY_EMULATOR set to value for one test, as it was afterwards.
struct EmulatorVariable {
    // Empty when the variable was not set at all, which is kept apart from being set to an empty
    // text.
    std::optional<std::string> before;
    // A null value removes the variable. The old text is copied first, because changing the
    // environment may invalidate the pointer getenv gave.
    explicit EmulatorVariable(const char* value) {
        if (const char* was = std::getenv(platform::qt::kEmulatorVariable))
            before = was;
        if (value)
            ::setenv(platform::qt::kEmulatorVariable, value, 1);
        else
            ::unsetenv(platform::qt::kEmulatorVariable);
    }
    ~EmulatorVariable() {
        if (before)
            ::setenv(platform::qt::kEmulatorVariable, before->c_str(), 1);
        else
            ::unsetenv(platform::qt::kEmulatorVariable);
    }
};

// An ELF header for the other machine of the two the app is built for.
std::string foreignElfHeader() {
    // Starts all zero; only the magic, the class and the machine are filled in.
    Elf64_Ehdr header{};
    std::copy(ELFMAG, ELFMAG + SELFMAG, header.e_ident);
    header.e_ident[EI_CLASS] = ELFCLASS64;
#if defined(__aarch64__)
    header.e_machine = EM_X86_64;
#else
    header.e_machine = EM_AARCH64;
#endif
    // The length is given explicitly because the header contains zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(&header), sizeof header);
}

TEST(MovieHostLaunch, OnlyAProgramOfTheAppsOwnMachineGoesThroughTheEmulator) {
    using platform::qt::launchCommand;
    Scratch scratch;
    // The running test program is a file certain to be built for the app's own machine.
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    const std::string script = scratch.write("host.sh", "#!/bin/sh\necho host >&3\n").string();
    const std::string foreign = scratch.write("foreign", foreignElfHeader()).string();
    // Only the four magic bytes, so there is no machine field to read. The literal is split
    // because E is a hex digit and would otherwise be taken into the \x7f escape.
    const std::string tooShort = scratch
                                     .write("short",
                                            "\x7f"
                                            "ELF")
                                     .string();
    // These words are only placed in front of a command and compared; nothing here runs them.
    const std::vector<std::string> emulator{"qemu-aarch64-static", "-L", "/"};
    struct Case {
        std::string program;
        std::vector<std::string> words;
        bool emulated;
    } cases[] = {
        {self, emulator, true},      {self, {}, false},
        {script, emulator, false},   {foreign, emulator, false},
        {tooShort, emulator, false}, {(scratch.dir / "missing").string(), emulator, false},
    };
    for (const Case& c : cases) {
        const std::vector<std::string> argv{c.program, "--check-host", "movie.mmv"};
        // For the test program with all three words this gives qemu-aarch64-static, -L, /, the
        // program, --check-host, movie.mmv. In the other cases the command must come back
        // unchanged.
        std::vector<std::string> expected = c.emulated ? c.words : std::vector<std::string>{};
        expected.insert(expected.end(), argv.begin(), argv.end());
        EXPECT_EQ(launchCommand(argv, c.words), expected) << c.program;
    }
}

TEST(MovieHostLaunch, TheEmulatorVariableHoldsWordsSeparatedBySpaces) {
    {
        // Leading, trailing and repeated blanks and a tab must yield no empty words: three words
        // come out. The block ends the object's life, so the variable is restored before the next
        // value is set.
        EmulatorVariable set("  /usr/bin/qemu-aarch64-static\t-L   / ");
        EXPECT_EQ(platform::qt::emulatorWords(),
                  (std::vector<std::string>{"/usr/bin/qemu-aarch64-static", "-L", "/"}));
    }
    {
        // execve does not search PATH: a bare program name is found there first.
        EmulatorVariable bare("sh -e");
        const std::vector<std::string> words = platform::qt::emulatorWords();
        // Stops the test here if the count is wrong, since the words are indexed below.
        ASSERT_EQ(words.size(), 2u);
        EXPECT_EQ(fs::path(words[0]).filename(), "sh");
        EXPECT_TRUE(fs::path(words[0]).is_absolute()) << words[0];
        EXPECT_EQ(words[1], "-e");
    }
    {
        EmulatorVariable blank(" ");
        EXPECT_TRUE(platform::qt::emulatorWords().empty());
    }
    EmulatorVariable unset(nullptr);
    EXPECT_TRUE(platform::qt::emulatorWords().empty());
}

// The host process starts its program through MIRATY_EMULATOR's words: here an "emulator" that
// tells the app what it was asked to run, and with what environment.
TEST(MovieHostLaunch, AHostOfTheAppsOwnMachineStartsThroughTheEmulatorAndKeepsItsVariable) {
    Scratch scratch;
    // $* joins the arguments with spaces, so one line shows the whole command received. The file
    // needs no execute permission because /bin/sh is named as the first word.
    const fs::path emulator = scratch.write(
        "emulator.sh", "echo \"emulated $*\" >&3; echo \"variable $MIRATY_EMULATOR\" >&3\n");
    const std::string words = "/bin/sh " + emulator.string();
    // Must be set before the host starts, and stays set until the test ends.
    EmulatorVariable set(words.c_str());
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    MovieHostProcess host({self, "--check-host", "movie.mmv"}, {});
    ASSERT_TRUE(host.start());
    EXPECT_EQ(host.next().value_or(""), "emulated " + self + " --check-host movie.mmv");
    EXPECT_EQ(host.next().value_or(""), "variable " + words);
    // The script ends after its two lines, so the next read finds the end of the host and not
    // another line.
    EXPECT_FALSE(host.next());
    EXPECT_TRUE(host.end().clean()) << host.end().reason(host.limits());
}

}  // namespace
}  // namespace miraty
