// The producers' movie checker (miraty-preview --check), run as producers run it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <QImage>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/movie_bundles.h"
#include "support/processes.h"

namespace miraty {
namespace {

namespace fs = std::filesystem;

// Runs the preview program as a separate process over movies written to a temporary folder, then
// judges it by its exit status and its printed report. A test puts its movies in place, starts the
// check once and looks up each movie's line in the captured output. The movies range from sound
// samples to ones that loop for ever, exhaust memory or reach for files outside themselves. What
// counts is that each bad movie is named with its reason and that the check still reaches the
// others. The closing totals are compared too, so adding or removing a movie in a test means
// changing its expected sum.
struct CheckRun {
    int exitCode = -1;
    std::string out;
    // The report line of one movie.
    std::string line(const std::string& name) const {
        // The space before and the colon after keep one name from matching inside another:
        // good.mmv is not found in the line of zz_good.mmv.
        const auto at = out.find(" " + name + ":");
        if (at == std::string::npos)
            return {};
        // On the first line rfind finds no newline and returns npos, and adding 1 wraps that to 0,
        // the start of the text.
        const auto start = out.rfind('\n', at) + 1;
        return out.substr(start, out.find('\n', at) - start);
    }
};

// Runs the preview with these arguments (quoted as given); standard error goes where `errors`
// says.
CheckRun runPreview(const std::string& arguments, const std::string& errors = "2>/dev/null") {
    CheckRun run;
    const std::string command = test::shellProgram(MIRATY_PREVIEW) + " " + arguments + " " + errors;
    FILE* pipe = ::popen(command.c_str(), "r");
    // The exit code is still -1 here, which no finished program can return, so the test fails on
    // its exit code check.
    if (!pipe)
        return run;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe))
        run.out.append(buffer, n);
    const int status = ::pclose(pipe);
    // pclose returns a wait status, not the exit code itself. A program ended by a signal has no
    // exit code and gives -1, so a crash of the checker is not mistaken for exit code 1, a check
    // that found errors.
    run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

CheckRun runCheck(const fs::path& folder, const std::string& options = "") {
    // The single quotes let the shell pass on a path with spaces; the folder's name must not
    // itself contain one.
    return runPreview("--check '" + folder.string() + "' " + options);
}

class MovieCheckTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time apart. Ids are reused, so
        // anything left under the same name is removed first.
        folder = fs::temp_directory_path() / ("miraty-check-" + std::to_string(::getpid()));
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // The name may contain folders, which are created as needed. A failed ASSERT only leaves this
    // function and not the test that called it, though the test is still marked as failed.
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
    // Checks the sum as well as the lines: a movie that was skipped would lower the first number
    // without showing up as an error.
    EXPECT_NE(run.out.find("4 movies checked, 0 with errors"), std::string::npos) << run.out;
}

TEST_F(MovieCheckTest, FlagsEveryBrokenMovieAndFails) {
    // A movie without faults among the broken ones, to show that their errors are not counted
    // against it.
    put("good.mmv", test::movieBundle({{"main.qml", test::movieQml(12, 24)}}));
    struct Case {
        const char* name;
        std::string body;
        const char* reported;
    };
    // Each body is put into an otherwise working movie of 12 frames, so the reported text can only
    // come from that one line. The last case is no fault: it calls the host properly and the
    // report must simply count it.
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
    // Eight bytes with no movie behind them, for the case where loading itself fails and no frame
    // is ever played.
    put("not_a_movie.mmv", platform::Bytes{'q', 'r', 'e', 's', 0, 0, 0, 1});
    // A shader left as text where Qt wants one prepared by its shader tools.
    put("broken_shader.mmv",
        test::movieBundle({{"main.qml", test::movieQml(12, 24,
                                                       "ShaderEffect { width: 100; height: 100; "
                                                       "fragmentShader: \"wave.frag.qsb\" }")},
                           {"wave.frag.qsb", "void main() { gl_FragColor = vec4(1.0); }"}}));
    const CheckRun run = runCheck(folder);
    EXPECT_EQ(run.exitCode, 1) << run.out;
    // rfind with position 0 matches only at the very start of the line, so this tests the verdict
    // and not a word further along.
    EXPECT_EQ(run.line("good.mmv").rfind("ok    ", 0), 0u) << run.out;
    for (const Case& c : cases)
        EXPECT_NE(run.line(c.name).find(c.reported), std::string::npos) << c.name << "\n"
                                                                        << run.out;
    EXPECT_EQ(run.line("script_error.mmv").rfind("ERROR ", 0), 0u) << run.out;
    EXPECT_NE(run.out.find("noSuchFunction"), std::string::npos) << run.out;
    // The call must be listed with all eight arguments in their order, so that producers can see
    // what score their movie reports.
    EXPECT_NE(run.out.find("host: evaluate(0, 5, 5, 10, 10, 20, 20, 30)"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.line("scores.mmv").rfind("ok    ", 0), 0u) << "host calls are no error";
    EXPECT_NE(run.line("not_a_movie.mmv").find("not loaded"), std::string::npos) << run.out;
    EXPECT_EQ(run.line("broken_shader.mmv").rfind("ERROR ", 0), 0u) << run.out;
    // The message holds the resource path under which the checker loaded the movie, so changing
    // how those paths are made means changing this text.
    EXPECT_NE(run.out.find("script: Qt: ShaderEffect: Failed to deserialize QShader from "
                           ":/check/1/wave.frag.qsb"),
              std::string::npos)
        << run.out;
    // Seven is the good movie, the four cases, not_a_movie and broken_shader. Two of them pass,
    // good and scores, which leaves five with errors.
    EXPECT_NE(run.out.find("7 movies checked, 5 with errors"), std::string::npos) << run.out;
}

TEST_F(MovieCheckTest, TheOffscreenPreviewStopsARunawayScript) {
    put("runaway.mmv",
        test::movieBundle({{"main.qml", test::movieQml(12, 24,
                                                       "onCurrentFrameChanged: if (currentFrame "
                                                       "=== 3) { while (true) {} }")}}));
    // Asks for 6 frames while the script hangs at frame 3, so the run cannot end normally before
    // reaching the loop. Standard error is joined to the output here, so the message is found on
    // whichever stream it is printed.
    const CheckRun run = runPreview("'" + (folder / "runaway.mmv").string() + "' --offscreen '" +
                                        (folder / "frames").string() + "' --frames 6",
                                    "2>&1");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    EXPECT_NE(run.out.find("the movie's script was stopped at frame"), std::string::npos)
        << run.out;
}

// Movies that crash, freeze or exhaust whatever plays them: each is played in a host process of
// its own, which is stopped or killed and named, and the check goes on to the next movie and
// reports every one.
TEST_F(MovieCheckTest, NamesEveryHostileMovieAndGoesOn) {
    struct Case {
        const char* name;
        std::map<std::string, std::string> files;
        // Several texts are allowed where the outcome depends on which limit is met first: a loop
        // that floods the host with calls may be stopped as a script or killed for not answering.
        std::vector<std::string> reported;  // any one of these in the movie's report line
    };
    const auto scene = [](const std::string& body) {
        return std::map<std::string, std::string>{{"main.qml", test::movieQml(12, 24, body)}};
    };
    std::string pictures;
    // Twenty pictures of 5000 by 5000 pixels take about 100 MB each at four bytes a pixel, some 2
    // GB together. With the cache off, Qt decodes the file for each of them instead of sharing one
    // copy.
    for (int i = 0; i < 20; ++i)
        pictures += "Image { source: \"big.png\"; cache: false; x: " + std::to_string(i) + " }\n";
    // 8 MiB of a single letter compress to a very small stream. Unpacked fifty times, as the movie
    // built from it below invites, it would come to 400 MiB.
    const QByteArray stream = qCompress(QByteArray(8 << 20, 'x'), 9);
    // A picture outside the movie, which a movie's rich text names.
    const fs::path outside = folder / "outside" / "picture.png";
    fs::create_directories(outside.parent_path());
    const std::string small = test::pngPicture(40, 40, Qt::white);
    // The picture has to exist: if the movie is then told that it is missing, the cause is the
    // host being kept from the file and not an absent file.
    ASSERT_TRUE(
        platform::Files::write(outside.string(), platform::Bytes(small.begin(), small.end())));
    // The first two change a property from its own change handler and must still show all 12
    // frames with one error. The loops that follow hang in different places, such as frame
    // handlers, animation endings and script actions, since each must be stopped. The bombs ask
    // for far more memory than allowed. The last three stay within the host's limits and are
    // faulted for being too slow, for calling too often (16 calls at a frame, with 4 host calls
    // reported and the others refused) or for renaming the application.
    const std::vector<Case> cases = {
        {"self_feeding.mmv",
         scene("property int a: 0\n onAChanged: a = a + 1\n Component.onCompleted: a = 1"),
         {"(12 shown), 1 script errors"}},
        {"width_feeding.mmv",
         scene("Item { onWidthChanged: width = width + 1; Component.onCompleted: width = 1 }"),
         {"(12 shown), 1 script errors"}},
        {"evaluate_loop.mmv",
         scene("onCurrentFrameChanged: if (currentFrame === 3) { while (true) "
               "host.evaluate(1, 2, 3, 4, 5, 6, 7, 8) }"),
         {"killed: no answer within 2000 ms", "1 stopped scripts"}},
        {"animation_loop.mmv",
         scene("Item { NumberAnimation on x { from: 0; to: 100; duration: 50; "
               "onFinished: { while (true) {} } } }"),
         {"1 stopped scripts"}},
        {"script_action_loop.mmv",
         scene("function spin() { while (true) {} }\n SequentialAnimation { running: true; "
               "NumberAnimation { target: movie; property: \"opacity\"; to: 0.5; duration: 30 } "
               "ScriptAction { script: movie.spin() } }"),
         {"1 stopped scripts"}},
        {"behavior_loop.mmv",
         scene("Item { id: box; Behavior on x { NumberAnimation { duration: 30; "
               "onRunningChanged: if (!running) { while (true) {} } } } "
               "Component.onCompleted: box.x = 100 }"),
         {"1 stopped scripts"}},
        {"repeater_bomb.mmv",
         scene("Repeater { model: 10000000; Item {} }"),
         {"memory", "1 stopped scripts"}},
        {"array_bomb.mmv",
         scene("Component.onCompleted: { var a = new Array(2e9).fill(1); console.log(a.length) }"),
         {"memory", "script errors", "1 stopped scripts"}},
        {"array_buffer.mmv",
         scene("property var buffer: new ArrayBuffer(2e9)"),
         {"memory", "script errors"}},
        {"big_pictures.mmv",
         {{"main.qml", test::movieQml(12, 24, pictures)},
          {"big.png", test::pngPicture(5000, 5000, Qt::white)}},
         {"memory"}},
        {"rich_text_file.mmv",
         scene("Text { textFormat: Text.RichText; text: \"<img src=\\\"file://" + outside.string() +
               "\\\">\" }"),
         {"missing", "refused"}},
        {"import_comment.mmv",
         {{"main.qml", "/**/import Miraty\n" + test::movieQml(12, 24)}},
         {"not loaded"}},
        // Under every limit of the host, but the player would stop it, or refuse its calls.
        {"slow_frames.mmv",
         scene("Item { NumberAnimation on x { from: 0; to: 1000; duration: 100000 } "
               "onXChanged: { var t = Date.now(); while (Date.now() - t < 300) {} } }"),
         {"its frames are too slow for the player"}},
        {"score_flood.mmv",
         scene("onCurrentFrameChanged: { for (var i = 0; i < 16; ++i) host.evaluate(1, 2, 3, 4, "
               "5, 6, 7, 8) }"),
         {"times (the player takes 4", " refused, 4 host calls"}},
        {"app_name_animation.mmv",
         scene("Item { NumberAnimation on x { from: 0; to: 100; duration: 50; "
               "onFinished: Qt.application.name = \"renamed\" } }"),
         {"1 refused"}},
    };
    for (const Case& c : cases)
        put(c.name, test::movieBundle(c.files));
    put("shared_stream.mmv",
        test::craftedMany(50, std::string(stream.constData(), stream.size()), true, true));
    // Sorts after all the other names, so in name order this ordinary movie comes last and shows
    // that checking still works after the hostile ones.
    put("zz_good.mmv", test::movieBundle({{"main.qml", test::movieQml(12, 24)}}));
    // The low memory limit lets the memory cases fail quickly, without filling the machine that
    // runs the test.
    const CheckRun run = runCheck(folder, "--max-memory 256");
    EXPECT_EQ(run.exitCode, 1) << run.out;
    // Where the platform lacks the walls that keep a host to Qt's own files, the report says so,
    // and a picture outside the movie is not refused there.
    const bool walled = run.out.find("\nnote: ") == std::string::npos;
    for (const Case& c : cases) {
        const std::string line = run.line(c.name);
        // Without the walls the picture outside loads normally, so this movie has no error to look
        // for.
        if (!walled && std::string(c.name) == "rich_text_file.mmv")
            continue;
        EXPECT_EQ(line.rfind("ERROR ", 0), 0u) << c.name << "\n" << run.out;
        // One matching text is enough. The whole line is printed on failure, as it tells which
        // limit was met instead.
        EXPECT_TRUE(std::any_of(
            c.reported.begin(), c.reported.end(),
            [&line](const std::string& r) { return line.find(r) != std::string::npos; }))
            << c.name << ": " << line;
    }
    EXPECT_NE(run.line("shared_stream.mmv").find("files sharing data"), std::string::npos)
        << run.out;
    EXPECT_EQ(run.line("zz_good.mmv").rfind("ok    ", 0), 0u) << run.out;
    EXPECT_NE(run.line("zz_good.mmv").find("12 frames (12 shown)"), std::string::npos) << run.out;
    // Fifteen cases, shared_stream and zz_good make 17. All but zz_good have errors, which gives
    // 16, or 15 where the outside picture is not refused.
    EXPECT_NE(run.out.find(walled ? "17 movies checked, 16 with errors"
                                  : "17 movies checked, 15 with errors"),
              std::string::npos)
        << run.out;
}

}  // namespace
}  // namespace miraty
