// Movies played in a movie host process of their own, as the app plays them: the app's program
// started as the host, frames on the app's display updates drawn into shared memory, a tap and
// the movie's calls across the socket, and hostile movies that end in a stopped script or a
// killed host, always within the answer limit, while the next movie plays in a fresh host.
#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QImage>
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/event_loop.h"
#include "platform/qt/movie_host/host_launcher.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/hosted_movie.h"
#include "platform/qt/movie_host/hosted_sounds.h"
#include "platform/qt/movies/movie_host_bridge.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/qt/movies/movie_scene.h"
#include "platform/qt/movies/movie_session.h"
#include "platform/qt/movies/movie_types.h"
#include "platform/trace.h"
#include "support/movie_bundles.h"

namespace miraty {
namespace {

using platform::qt::HostedMovie;
using platform::qt::MovieHostLimits;
using Clock = std::chrono::steady_clock;

constexpr double kScale = 0.5;

// The limits a host here is held to: under a cross build's emulation its answer limit grows by
// the emulator's slowdown.
MovieHostLimits limitsHere() {
    MovieHostLimits limits;
    limits.answerMs *= platform::qt::slowdownOf(MIRATY_APP);
    return limits;
}

HostedMovie hosted(MovieHostLimits limits = {}) {
    return HostedMovie(MIRATY_APP, limits);
}

// A whole WAV file: a tenth of a second of 16-bit mono silence at 8 kHz.
std::string silentWav() {
    const auto le = [](std::uint32_t v, int bytes) {
        std::string out;
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>((v >> (8 * i)) & 0xff);
        return out;
    };
    const std::uint32_t data = 1600;
    return "RIFF" + le(36 + data, 4) + "WAVEfmt " + le(16, 4) + le(1, 2) + le(1, 2) + le(8000, 4) +
           le(16000, 4) + le(2, 2) + le(16, 2) + "data" + le(data, 4) + std::string(data, '\0');
}

// The same movie played in this process, the way the app's own view plays it.
struct InProcess {
    platform::qt::MovieSession session;
    explicit InProcess(const platform::Bytes& bytes)
        : session(bytes, QStringLiteral("/movie/in-process"),
                  {std::make_shared<platform::qt::MovieHostLink>(), nullptr, nullptr}) {
        session.start([](bool) {});
        session.movie()->begin();
    }
    platform::qt::MovieItem& movie() { return *session.movie(); }
    QImage picture() { return session.scene()->render(kScale); }
};

class HostedMovieTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        if (!QGuiApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_movies";
            static char* argv[] = {name, nullptr};
            new QGuiApplication(argc, argv);
        }
        platform::qt::registerMovieTypes();
    }
};

TEST_F(HostedMovieTest, PlaysASampleMovieFrameByFrameAsTheAppDoes) {
    const platform::Bytes bytes = test::sampleMovie("olum/f2/o_f2_a1.mmv");
    ASSERT_FALSE(bytes.empty());
    HostedMovie movie = hosted();
    ASSERT_TRUE(movie.started());
    ASSERT_TRUE(movie.load(bytes)) << movie.stopped();
    InProcess here(bytes);
    EXPECT_EQ(movie.state().totalFrames, here.movie().totalFrames());
    EXPECT_EQ(movie.state().size, QSizeF(here.movie().width(), here.movie().height()));
    ASSERT_TRUE(movie.tick(kScale));
    here.movie().displayUpdate(platform::kDisplayRate);
    ASSERT_NE(movie.picture(), nullptr);
    EXPECT_EQ(*movie.picture(), here.picture()) << "the host draws what the app would";
    for (int i = 0; i < platform::kDisplayRate; ++i) {
        movie.tick(kScale);
        here.movie().displayUpdate(platform::kDisplayRate);
    }
    EXPECT_EQ(movie.state().currentFrame, here.movie().currentFrame());
    EXPECT_GT(movie.state().currentFrame, 20) << "a second of the movie's own frames";
    EXPECT_EQ(*movie.picture(), here.picture());

    ASSERT_TRUE(movie.stop());
    EXPECT_FALSE(movie.state().playing);
    const int frame = movie.state().currentFrame;
    EXPECT_FALSE(movie.tick(kScale)) << "a stopped movie draws nothing new";
    EXPECT_EQ(movie.state().currentFrame, frame);
    ASSERT_TRUE(movie.gotoAndPlay(3));
    EXPECT_EQ(movie.state().currentFrame, 3);
    EXPECT_TRUE(movie.state().playing);
    EXPECT_TRUE(movie.ended().empty());
}

TEST_F(HostedMovieTest, ATapReachesTheMovieAndItsCallsComeBackInOrder) {
    const auto bytes = test::movieBundle(
        {{"main.qml",
          test::movieQml(48, 24,
                         "Rectangle { objectName: \"answer\"; x: 600; y: 200; width: 200; "
                         "height: 100; color: \"green\"\n MouseArea { anchors.fill: parent; "
                         "onClicked: { host.evaluate(0, 30, 30, 60, 60, 90, 90, 120); "
                         "host.home_Clicked() } } }")}});
    HostedMovie movie = hosted();
    ASSERT_TRUE(movie.load(bytes)) << movie.stopped();
    movie.tick(kScale);
    const auto centre = movie.centreOf("answer");
    ASSERT_TRUE(centre);
    EXPECT_EQ(*centre, QPointF(700, 250));
    EXPECT_FALSE(movie.centreOf("nothing"));
    ASSERT_TRUE(movie.pointer("press", *centre));
    movie.pointer("release", *centre);
    movie.tick(kScale);
    const auto calls = movie.takeCalls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "evaluate");
    EXPECT_EQ(calls[0].args, (std::vector<double>{0, 30, 30, 60, 60, 90, 90, 120}));
    EXPECT_EQ(calls[1].name, "home_Clicked");
    EXPECT_TRUE(movie.takeCalls().empty());
}

// With each new picture the host tells the rows it drew again: every row that differs from the
// picture before lies in them, and a movie whose items move over a still background changes far
// fewer rows than the whole. A movie that hides or shrinks what it finds beside itself in its
// scene still has every change told.
TEST_F(HostedMovieTest, TheRowsToldAsDrawnAgainHoldEveryChange) {
    struct Case {
        const char* what;
        platform::Bytes bytes;
        bool partial;
    };
    const std::vector<Case> cases = {
        {"the sample lesson movie", test::sampleMovie("olum/f2/o_f2_a1.mmv"), true},
        {"a movie that hides what lies beside it",
         test::movieBundle(
             {{"main.qml",
               test::movieQml(48, 24,
                              "onCurrentFrameChanged: { var s = parent.children; for (var i = 0; "
                              "i < s.length; ++i) if (s[i] !== movie) { s[i].visible = false; "
                              "s[i].width = 1 } }\n"
                              "Rectangle { x: movie.currentFrame * 10; width: 50; height: 50; "
                              "color: \"red\" }")}}),
         false},
    };
    for (const Case& c : cases) {
        HostedMovie movie = hosted();
        ASSERT_TRUE(movie.load(c.bytes)) << c.what << ": " << movie.stopped();
        ASSERT_TRUE(movie.tick(kScale)) << c.what;
        QImage before = movie.picture()->copy();
        int pictures = 0, partial = 0;
        for (int update = 0; update < 2 * platform::kDisplayRate; ++update) {
            if (!movie.tick(kScale))
                continue;
            ++pictures;
            const QImage& now = *movie.picture();
            ASSERT_EQ(now.size(), before.size()) << c.what;
            const auto& bands = movie.drawnRows();
            int told = 0;
            for (const auto& band : bands)
                told += std::min(band.bottom, now.height()) - band.top;
            partial += told < now.height() ? 1 : 0;
            for (int y = 0; y < now.height(); ++y) {
                const bool same =
                    std::equal(now.constScanLine(y), now.constScanLine(y) + now.bytesPerLine(),
                               before.constScanLine(y));
                const bool inBand = std::any_of(bands.begin(), bands.end(), [y](const auto& b) {
                    return b.top <= y && y < b.bottom;
                });
                ASSERT_TRUE(same || inBand)
                    << c.what << ": row " << y << " changed untold, update " << update;
            }
            before = now.copy();
        }
        EXPECT_GT(pictures, 40) << c.what;
        if (c.partial) {
            EXPECT_GT(partial, pictures / 2) << c.what << ": most pictures change only some rows";
        }
    }
}

// The app holds back display updates the host says change nothing and sends them with the next
// request: the movie enters the same frames on the same updates as one played in this process,
// at rates that leave one, two or no updates between frames, across a jump and a stop.
TEST_F(HostedMovieTest, UpdatesHeldBackChangeNothingTheMovieDoes) {
    for (const double rate : {7.0, 24.0, 25.0, 41.5, 60.0}) {
        const auto bytes = test::movieBundle(
            {{"main.qml", test::movieQml(30, rate,
                                         "Rectangle { width: 1000; height: 600; color: Qt.rgba("
                                         "movie.currentFrame / 30, 0.5, 0.2, 1) }")}});
        HostedMovie movie = hosted();
        ASSERT_TRUE(movie.load(bytes)) << movie.stopped();
        InProcess here(bytes);
        for (int update = 1; update <= 150; ++update) {
            if (update == 97) {
                ASSERT_TRUE(movie.gotoAndPlay(5));
                here.movie().gotoAndPlay(5);
            }
            if (update == 120) {
                ASSERT_TRUE(movie.stop());
                here.movie().stop();
            }
            movie.tick(kScale);
            here.movie().displayUpdate(platform::kDisplayRate);
            ASSERT_EQ(movie.state().currentFrame, here.movie().currentFrame())
                << rate << " frames a second, update " << update;
            ASSERT_EQ(movie.state().playing, here.movie().playing()) << rate << ", " << update;
        }
        ASSERT_NE(movie.picture(), nullptr);
        EXPECT_EQ(*movie.picture(), here.picture()) << rate;
    }
}

// An animation the movie starts reaches its host on every display update, each one drawn, and
// starts at its beginning; once it is over, updates draw nothing new.
TEST_F(HostedMovieTest, AnAnimationIsDrawnOnEveryUpdateWhileItRuns) {
    const auto bytes = test::movieBundle(
        {{"main.qml",
          test::movieQml(48, 24,
                         "Component.onCompleted: movie.stop()\n"
                         "Rectangle { id: box; objectName: \"box\"; width: 100; height: 100; "
                         "color: \"red\"\n MouseArea { anchors.fill: parent; onClicked: "
                         "slide.start() } }\n"
                         "NumberAnimation { id: slide; target: box; property: \"x\"; from: 0; "
                         "to: 600; duration: 500 }")}});
    HostedMovie movie = hosted();
    ASSERT_TRUE(movie.load(bytes)) << movie.stopped();
    for (int i = 0; i < 10; ++i)
        movie.tick(kScale);
    EXPECT_FALSE(movie.tick(kScale)) << "a still movie draws nothing new";
    const auto box = movie.centreOf("box");
    ASSERT_TRUE(box);
    movie.pointer("press", *box);
    movie.pointer("release", *box);
    int drawn = 0;
    for (int i = 0; i < 25; ++i)
        drawn += movie.tick(kScale) ? 1 : 0;
    EXPECT_EQ(drawn, 25) << "every update of the animation is drawn";
    const auto midway = movie.centreOf("box");
    ASSERT_TRUE(midway);
    EXPECT_EQ(midway->x(), 50 + 600 * 25 * 16 / 500)
        << "25 updates of 16 ms into the animation, however long the movie stood still before";
    for (int i = 0; i < 20; ++i)
        movie.tick(kScale);
    EXPECT_FALSE(movie.tick(kScale)) << "the animation is over";
    const auto moved = movie.centreOf("box");
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->x(), 650);
}

// The host says when the movie starts and stops a sound; the app plays the sound's file from its
// own copy of the bundle, and a name that leads out of the bundle is refused.
TEST_F(HostedMovieTest, SoundsAreCuedByTheHostAndPlayedFromTheAppsCopyOfTheBundle) {
    const auto bytes = test::movieBundle(
        {{"main.qml", test::movieQml(20, 60,
                                     "MovieSound { id: s; source: \"s.wav\"; frame: 3 }\n"
                                     "onCurrentFrameChanged: if (currentFrame === 5) s.stop()")},
         {"s.wav", silentWav()}});
    HostedMovie movie = hosted();
    ASSERT_TRUE(movie.load(bytes)) << movie.stopped();
    movie.tick(kScale);
    EXPECT_TRUE(movie.takeSoundCues().empty()) << "frame 2";
    movie.tick(kScale);
    auto cues = movie.takeSoundCues();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_EQ(cues[0].file, "s.wav");
    EXPECT_TRUE(cues[0].play);
    EXPECT_EQ(movie.state().sounds, 1);
    movie.tick(kScale);
    movie.tick(kScale);
    cues = movie.takeSoundCues();
    ASSERT_EQ(cues.size(), 1u);
    EXPECT_FALSE(cues[0].play);

    std::vector<std::string> lines;
    setTraceSink([&lines](std::string_view, std::string_view line) { lines.emplace_back(line); });
    {
        platform::qt::HostedSounds sounds(bytes, QStringLiteral("/movie-sounds/test"));
        sounds.cue(QStringLiteral("s.wav"), true);
        sounds.cue(QStringLiteral("../../etc/passwd"), true);
        // Qt reads the sound from the app's copy on a thread of its own; it is let finish before
        // the sounds go (a sound dropped while Qt still reads it leaves Qt's reader behind at
        // exit, and a file Qt cannot read to its end never finishes loading).
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (sounds.loading() && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_FALSE(sounds.loading());
        sounds.stopAll();
    }
    setTraceSink(nullptr);
    EXPECT_EQ(lines, std::vector<std::string>{"sound refused: ../../etc/passwd"});
}

// Each movie is played in a host of its own for a few display updates: it ends stopped by the
// host's script limit, or its host gone (crashed, killed over memory or for no answer), or it
// plays on; never does the app wait past the answer limit for one request, and a good movie
// then plays.
TEST_F(HostedMovieTest, HostileMoviesEndInAStopOrAKillAndTheNextMoviePlays) {
    const auto scene = [](const std::string& body) {
        return test::movieBundle({{"main.qml", test::movieQml(48, 24, body)}});
    };
    const auto atFrame3 = [&scene](const std::string& script) {
        return scene("onCurrentFrameChanged: if (currentFrame === 3) { " + script + " }");
    };
    enum class Outcome { Stopped, HostEnded, PlaysOn, NotLoaded, Bounded, TooSlow };
    struct Case {
        const char* what;
        platform::Bytes bytes;
        Outcome outcome;
        std::size_t mostCalls = 0;  // calls that may reach the app
    };
    // Under a cross build's emulation a picture counts as late only past five times as long,
    // which no movie reaches within the script limit: the slow movie is left to the build
    // machine's run there, and the flood is smaller to stay within the script limit.
    const int slowdown = platform::qt::slowdownOf(MIRATY_APP);
    const std::vector<Case> cases = {
        // No one script passes the script limit, but every picture comes late.
        {"slow frames",
         scene("Item { NumberAnimation on x { from: 0; to: 1000; duration: 100000 } "
               "onXChanged: { var t = Date.now(); while (Date.now() - t < 300) {} } }"),
         Outcome::TooSlow},
        {"a score flood",
         scene("onCurrentFrameChanged: { for (var i = 0; i < 16; ++i) host.evaluate(0, 30, 30, "
               "60, 60, 90, 90, 120) }"),
         Outcome::PlaysOn, static_cast<std::size_t>(platform::qt::protocol::kMostEvaluatesPerRun)},
        {"a log flood of long lines",
         scene("onCurrentFrameChanged: { for (var i = 0; i < " + std::to_string(3000 / slowdown) +
               "; ++i) console.warn(\"flood \" + i + \" \" + \"x\".repeat(20000)) }"),
         Outcome::PlaysOn},
        {"runaway loop", atFrame3("while (true) {}"), Outcome::Stopped},
        {"a loop in an animation's handler",
         scene("Item { NumberAnimation on x { from: 0; to: 100; duration: 30; "
               "onFinished: { while (true) {} } } }"),
         Outcome::Stopped},
        {"a handler setting its own property",
         scene("property int a: 0\n onAChanged: a = a + 1\n onCurrentFrameChanged: if "
               "(currentFrame === 3) a = 1"),
         Outcome::PlaysOn},
        // Past its memory limit the script engine's allocation fails, and the host dies of it.
        {"an array of two billion", atFrame3("var a = new Array(2e9).fill(1)"), Outcome::HostEnded},
        // Refused by the host's data limit (a RangeError), or, in a sanitizer build without one,
        // its host killed over memory.
        {"a buffer of two gigabytes", scene("property var buffer: new ArrayBuffer(2e9)"),
         Outcome::Bounded},
        {"ten million items", scene("Repeater { model: 10000000; Item {} }"), Outcome::NotLoaded},
        {"a thousand evaluations at once",
         atFrame3("for (var i = 0; i < 1000; ++i) host.evaluate(0, 30, 30, 60, 60, 90, 90, 120)"),
         Outcome::Stopped},
        {"truncated bundle",
         [] {
             auto b = test::sampleMovie("olum/f2/o_f2_i1.mmv");
             b.resize(b.size() / 2);
             return b;
         }(),
         Outcome::NotLoaded},
    };
    MovieHostLimits limits;
    limits.memoryBytes = std::size_t{256} << 20;
    for (const Case& c : cases) {
        if (c.outcome == Outcome::TooSlow && slowdown > 1)
            continue;
        std::vector<std::string> lines;
        setTraceSink(
            [&lines](std::string_view, std::string_view line) { lines.emplace_back(line); });
        HostedMovie movie = hosted(limits);
        const auto start = Clock::now();
        double longest = 0;
        const auto timed = [&](auto&& fn) {
            const auto before = Clock::now();
            fn();
            longest =
                std::max(longest, std::chrono::duration<double>(Clock::now() - before).count());
        };
        bool loaded = false;
        timed([&] { loaded = movie.load(c.bytes); });
        const int updates = c.outcome == Outcome::TooSlow ? 30 : 10;
        for (int i = 0; loaded && i < updates && movie.alive() && movie.stopped().empty(); ++i)
            timed([&] { movie.tick(kScale); });
        setTraceSink(nullptr);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        // One request waits at most the answer limit, and a little for the kill.
        const double answerSeconds = limitsHere().answerMs / 1000.0;
        EXPECT_LT(longest, answerSeconds + 1.0) << c.what;
        EXPECT_LT(seconds, 8.0 * answerSeconds) << c.what;
        EXPECT_LE(movie.takeCalls().size(), c.mostCalls)
            << c.what << ": nothing of it reaches the app";
        // What its host says is bounded: lines cut at the cap, and a flood held to a rate.
        std::size_t flood = 0;
        for (const std::string& line : lines) {
            EXPECT_LE(line.size(), platform::qt::protocol::kMaxLineBytes) << c.what;
            flood += line.find("flood") != std::string::npos ? 1 : 0;
        }
        EXPECT_LE(flood, 3u * platform::qt::protocol::kMostTraceLinesPerSecond) << c.what;
        switch (c.outcome) {
            case Outcome::Stopped:
                EXPECT_TRUE(loaded) << c.what;
                EXPECT_NE(movie.stopped(), "") << c.what;
                EXPECT_TRUE(movie.alive()) << c.what << ": stopped by its host, not killed";
                break;
            case Outcome::HostEnded:
                EXPECT_FALSE(movie.alive()) << c.what;
                EXPECT_NE(movie.ended(), "") << c.what << ": the reason is named";
                EXPECT_EQ(movie.stopped(), movie.ended()) << c.what;
                break;
            case Outcome::PlaysOn:
                EXPECT_TRUE(loaded) << c.what;
                EXPECT_TRUE(movie.alive()) << c.what << ": " << movie.ended();
                EXPECT_EQ(movie.stopped(), "") << c.what;
                EXPECT_GT(movie.state().currentFrame, 3) << c.what;
                break;
            case Outcome::NotLoaded:
                EXPECT_FALSE(loaded) << c.what;
                break;
            case Outcome::TooSlow:
                EXPECT_TRUE(loaded) << c.what;
                EXPECT_NE(movie.stopped().find("too slow"), std::string::npos) << c.what;
                EXPECT_FALSE(movie.alive()) << c.what << ": its host is ended";
                break;
            case Outcome::Bounded:
                EXPECT_TRUE(movie.alive() ? movie.stopped().empty()
                                          : movie.ended().find("memory") != std::string::npos)
                    << c.what << ": " << movie.ended();
                break;
        }
        HostedMovie next = hosted(limits);
        ASSERT_TRUE(next.load(test::sampleMovie("olum/f2/o_f2_a1.mmv"))) << c.what;
        EXPECT_TRUE(next.tick(kScale)) << c.what << ": the next movie plays";
    }
}

}  // namespace
}  // namespace miraty
