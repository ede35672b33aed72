// The producers' movie checker (miraty-preview --check), run as producers run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "support/movie_bundles.h"
#include "support/processes.h"

namespace miraty {
namespace {

namespace fs = std::filesystem;

struct CheckRun {
    int exitCode = -1;
    std::string out;
    // The report line of one movie.
    std::string line(const std::string& name) const {
        const auto at = out.find(" " + name + ":");
        if (at == std::string::npos)
            return {};
        const auto start = out.rfind('\n', at) + 1;
        return out.substr(start, out.find('\n', at) - start);
    }
};

CheckRun runCheck(const fs::path& folder) {
    CheckRun run;
    const std::string command =
        test::shellProgram(MIRATY_PREVIEW) + " --check '" + folder.string() + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

class MovieCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        folder = fs::temp_directory_path() / ("miraty-check-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    void put(const std::string& name, const platform::Bytes& bytes) {
        ASSERT_FALSE(bytes.empty()) << name;
        fs::create_directories((folder / name).parent_path());
        ASSERT_TRUE(platform::Files::write((folder / name).string(), bytes));
    }
    fs::path folder;
};

TEST_F(MovieCheckTest, PassesTheSampleMovies) {
    for (const char* path :
         {"olum/f2/o_f2_a1.mmv", "olum/f2/o_f2_i1.mmv", "tashvigh/t3.mmv", "tizer/tizer1.mmv"})
        put(path, test::sampleMovie(path));
    const CheckRun run = runCheck(folder);
    EXPECT_EQ(run.exitCode, 0) << run.out;
    EXPECT_NE(run.line("olum/f2/o_f2_a1.mmv").find("ok    "), std::string::npos) << run.out;
    EXPECT_NE(run.line("olum/f2/o_f2_a1.mmv").find("96 frames (96 shown)"), std::string::npos)
        << run.out;
    EXPECT_NE(run.line("olum/f2/o_f2_i1.mmv").find("48 frames (48 shown)"), std::string::npos)
        << "the exercise is played on past the frame where it waits for the learner\n"
        << run.out;
    EXPECT_NE(run.out.find("4 movies checked, 0 with errors"), std::string::npos) << run.out;
}

TEST_F(MovieCheckTest, FlagsEveryBrokenMovieAndFails) {
    put("good.mmv", test::movieBundle({{"main.qml", test::movieQml(12, 24)}}));
    struct Case {
        const char* name;
        std::string body;
        const char* reported;
    };
    const std::vector<Case> cases = {
        {"script_error.mmv", "onCurrentFrameChanged: if (currentFrame === 5) noSuchFunction()",
         "1 script errors or warnings"},
        {"runaway.mmv", "onCurrentFrameChanged: if (currentFrame === 4) { while (true) {} }",
         "1 stopped scripts"},
        {"no_sound.mmv", "MovieSound { source: \"gone.wav\"; frame: 2 }",
         "1 missing pictures or sounds"},
        {"scores.mmv",
         "onCurrentFrameChanged: if (currentFrame === 12) host.evaluate(0, 5, 5, 10, 10, 20, 20, "
         "30)",
         "1 host calls"},
    };
    for (const Case& c : cases)
        put(c.name, test::movieBundle({{"main.qml", test::movieQml(12, 24, c.body)}}));
    put("not_a_movie.mmv", platform::Bytes{'q', 'r', 'e', 's', 0, 0, 0, 1});
    const CheckRun run = runCheck(folder);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_EQ(run.line("good.mmv").rfind("ok    ", 0), 0u) << run.out;
    for (const Case& c : cases)
        EXPECT_NE(run.line(c.name).find(c.reported), std::string::npos) << c.name << "\n"
                                                                        << run.out;
    EXPECT_EQ(run.line("script_error.mmv").rfind("ERROR ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("noSuchFunction"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("host: evaluate(0, 5, 5, 10, 10, 20, 20, 30)"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.line("scores.mmv").rfind("ok    ", 0), 0u) << "host calls are no error";
    EXPECT_NE(run.line("not_a_movie.mmv").find("not loaded"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find("6 movies checked, 4 with errors"), std::string::npos) << run.out;
}

}  // namespace
}  // namespace miraty
