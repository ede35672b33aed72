// The movie runtime on Qt: movies loaded from their bytes, frames on the app's clock, sounds,
// the host, and the walls around a movie.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QQuickItem>
#include <filesystem>

#include "platform/qt/movie_displays/movie_display.h"
#include "platform/qt/movie_displays/movie_runtime.h"
#include "platform/qt/movies/movie_item.h"
#include "platform/trace.h"
#include "support/movie_bundles.h"
#include "support/stage_driver.h"
#include "support/test_servers.h"

namespace miraty {
namespace {

using platform::MovieDisplayPtr;

// Builds movies as bundles in memory, loads them into displays and checks frames, scene objects,
// sounds, host calls and refusals. A load finishes from the event loop, so a test lets the driver
// run at least one display update before it looks at the result. Frames move with the updates the
// driver gives, which makes frame numbers exact. The displays of a test share one runtime, so a
// host set on it concerns all of them and is taken away again before it goes out of scope.
struct RecordingHost : platform::MovieHost {
    std::vector<std::vector<double>> evaluations;
    int homes = 0;
    void evaluate(const platform::MovieDisplay*, double a1, double a2, double b1, double b2,
                  double c1, double c2, double d1, double d2) override {
        evaluations.push_back({a1, a2, b1, b2, c1, c2, d1, d2});
    }
    void home_Clicked() override { ++homes; }
};

// Gives each test a fresh driver, and with it a fresh runtime. Tests use show to load a movie and
// part to look inside its scene.
class MovieRuntimeTest : public ::testing::Test {
  protected:
    platform::MovieRuntime& movies() { return driver.platform().movies; }
    platform::qt::QtMovieRuntime& qtMovies() {
        // A cast to a reference throws if the runtime is of another type, so a wrong setup fails
        // here and not later through a null pointer.
        return dynamic_cast<platform::qt::QtMovieRuntime&>(movies());
    }

    // A display on top of the stage with the movie loaded; loaded answers whether onLoaded ran.
    MovieDisplayPtr show(const platform::Bytes& bytes, bool* loaded = nullptr) {
        auto display = movies().createDisplay();
        display->bringToFront();
        // The callback keeps the caller's pointer, so the flag must outlive any update in which
        // the load may still finish.
        display->load(bytes, [loaded] {
            if (loaded)
                *loaded = true;
        });
        // Lets the event loop deliver the result of the load, so callers get a display whose load
        // has had its turn.
        driver.displayUpdates(1);
        return display;
    }

    // The named object of the movie shown in display.
    static QQuickItem* part(const MovieDisplayPtr& display, const char* name) {
        auto* qt = dynamic_cast<platform::qt::QtMovieDisplay*>(display.get());
        // Null covers a display of another kind and one with no movie, for instance after a
        // refused load.
        if (!qt || !qt->movie())
            return nullptr;
        // The search goes through the whole tree below the movie by objectName. The movie keeps
        // ownership, so the pointer must not be used after an unload or another load.
        return qt->movie()->findChild<QQuickItem*>(QString::fromLatin1(name));
    }

    test::StageDriver driver;
};

TEST_F(MovieRuntimeTest, LoadsFromBytesAndCountsFramesFromOne) {
    bool loaded = false;
    auto display = movies().createDisplay();
    EXPECT_EQ(display->totalFrames(), 0);
    display->load(test::movieBundle({{"main.qml", test::movieQml(48, 30)}}),
                  [&loaded] { loaded = true; });
    EXPECT_FALSE(loaded) << "onLoaded runs from the event loop, not inside load()";
    driver.displayUpdates(1);
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(display->loaded());
    EXPECT_EQ(display->totalFrames(), 48);
    // Only a lower bound, because the movie may already have moved on during the update that
    // loaded it.
    EXPECT_GE(display->currentFrame(), 1);
}

TEST_F(MovieRuntimeTest, FramesFollowTheDisplayUpdatesAtTheMovieRate) {
    auto display = show(test::movieBundle({{"main.qml", test::movieQml(48, 30)}}));
    // Show has already spent an update on the movie, so a jump to frame 1 gives the counts below a
    // known start.
    display->gotoAndPlay(1);
    driver.displayUpdates(20);  // 30 frames per second on 60 updates: one frame per two
    // Twenty updates make ten frames, and 1 + 10 = 11.
    EXPECT_EQ(display->currentFrame(), 11);
    driver.advance(1000);  // the manual clock gives 60 more updates
    // Sixty updates make thirty frames, and 11 + 30 = 41, still short of the last frame, 48.
    EXPECT_EQ(display->currentFrame(), 41);

    struct Case {
        const char* what;
        std::function<void()> act;
        // Zero updates means the frame must be right as soon as the call returns, as for the two
        // clamping cases.
        int updates;
        int frame;
    };
    // The cases run in order on one display and build on each other: the first leaves the movie
    // stopped at 10, so play with four updates reaches 12. From 48, two updates make one frame,
    // which wraps to 1.
    const std::vector<Case> cases = {
        {"stop holds the frame", [&] { display->gotoAndPlay(10), display->stop(); }, 10, 10},
        {"play goes on", [&] { display->play(); }, 4, 12},
        {"goto and play", [&] { display->gotoAndPlay(30); }, 2, 31},
        {"below 1 goes to 1", [&] { display->gotoAndPlay(-5); }, 0, 1},
        {"beyond the end goes to the end", [&] { display->gotoAndPlay(999); }, 0, 48},
        {"the movie loops after its end", [&] { display->gotoAndPlay(48); }, 2, 1},
    };
    for (const Case& c : cases) {
        c.act();
        driver.displayUpdates(c.updates);
        EXPECT_EQ(display->currentFrame(), c.frame) << c.what;
    }
}

TEST_F(MovieRuntimeTest, TimelineKeyframesFollowTheFrame) {
    const std::string body = R"(
        Rectangle { id: box; objectName: "box"; width: 10; height: 10 }
        Timeline {
            startFrame: 1; endFrame: 11; currentFrame: movie.currentFrame; enabled: true
            KeyframeGroup { target: box; property: "x"
                Keyframe { frame: 1; value: 0 }
                Keyframe { frame: 11; value: 100 } }
        })";
    auto display = show(
        test::movieBundle({{"main.qml", test::movieQml(11, 60, body, "import QtQuick.Timeline")}}));
    ASSERT_TRUE(display->loaded());
    // No display update follows, so the timeline has to take up the new frame within this call.
    display->gotoAndPlay(6);
    QQuickItem* box = part(display, "box");
    ASSERT_NE(box, nullptr);
    // Frame 6 is five of the ten steps from frame 1 to 11, so x is 5/10 of the way from 0 to 100.
    EXPECT_DOUBLE_EQ(box->x(), 50);
}

TEST_F(MovieRuntimeTest, TwoLoadsOfOneDisplayNeverShareAScene) {
    // The scenes differ only in their text and share the file name main.qml, so a scene kept from
    // the first load would show as the wrong word.
    const auto scene = [](const char* word) {
        return test::movieBundle(
            {{"main.qml",
              test::movieQml(
                  10, 24, std::string("Text { objectName: \"word\"; text: \"") + word + "\" }")}});
    };
    auto display = show(scene("one"));
    ASSERT_NE(part(display, "word"), nullptr);
    EXPECT_EQ(part(display, "word")->property("text").toString(), "one");
    display->unload();
    // Unload takes effect at once: no update runs between it and these checks.
    EXPECT_FALSE(display->loaded());
    EXPECT_EQ(display->totalFrames(), 0);
    display->load(scene("two"), [] {});
    driver.displayUpdates(1);
    ASSERT_NE(part(display, "word"), nullptr);
    EXPECT_EQ(part(display, "word")->property("text").toString(), "two");

    // The same bytes in two displays play independently.
    const auto same = test::movieBundle({{"main.qml", test::movieQml(40, 60)}});
    auto a = show(same);
    auto b = show(same);
    a->gotoAndPlay(30);
    b->stop();
    b->gotoAndPlay(5);
    // Going to frame 5 sets the movie playing again, so this second stop is what holds it there.
    b->stop();
    driver.displayUpdates(2);
    // At 60 frames per second each update is one frame, so two updates take the first movie from
    // 30 to 32 while the other stays at 5.
    EXPECT_EQ(a->currentFrame(), 32);
    EXPECT_EQ(b->currentFrame(), 5);
}

TEST_F(MovieRuntimeTest, FilesThatAreNoMovieAreNeverLoaded) {
    // The cases fail at different stages: bytes that are no bundle, bundles without a usable
    // scene, and scenes that ask for something a movie may not have. All must look the same from
    // outside.
    const std::vector<std::pair<const char*, platform::Bytes>> cases = {
        {"no bundle", platform::Bytes{'n', 'o', 't', ' ', 'a', ' ', 'm', 'o', 'v', 'i', 'e'}},
        {"empty", platform::Bytes{}},
        {"no main.qml", test::movieBundle({{"other.qml", test::movieQml(10, 24)}})},
        {"root is no Movie", test::movieBundle({{"main.qml", "import QtQuick\nItem {}"}})},
        {"broken scene", test::movieBundle({{"main.qml", "import QtQuick\nMovie { oops"}})},
        {"module not allowed",
         test::movieBundle({{"main.qml", test::movieQml(10, 24, "", "import QtQuick.Window")}})},
        {"module not allowed in a script",
         test::movieBundle({{"main.qml", test::movieQml(10, 24, "", "import \"a.js\" as A")},
                            {"a.js", ".import QtMultimedia 6.0 as M\nvar x = 1;\n"}})},
        // A worker's endless loop would hold the app when the movie is unloaded.
        {"worker script",
         test::movieBundle(
             {{"main.qml", test::movieQml(10, 24, "WorkerScript { source: \"w.mjs\" }")},
              {"w.mjs", "WorkerScript.onMessage = function(m) { while (true) {} }"}})},
        {"scene made from text",
         test::movieBundle(
             {{"main.qml",
               test::movieQml(10, 24,
                              "Component.onCompleted: Qt.createQmlObject('import QtQuick; Item {}',"
                              " movie)")}})},
    };
    for (const auto& [what, bytes] : cases) {
        bool loaded = false;
        auto display = show(bytes, &loaded);
        // Further updates give a load that finishes late the chance to show itself before the
        // checks.
        driver.displayUpdates(2);
        // A refused load is not reported through the callback; the callback simply does not run.
        EXPECT_FALSE(loaded) << what;
        EXPECT_FALSE(display->loaded()) << what;
        EXPECT_EQ(display->totalFrames(), 0) << what;
    }
}

TEST_F(MovieRuntimeTest, StopAllSoundsStopsTheSoundsOfEveryMovie) {
    // The sound file holds just four letters, which is enough here because the test counts sounds
    // started and does not listen to them.
    const auto withSound = test::movieBundle(
        {{"main.qml", test::movieQml(20, 60, "MovieSound { source: \"s.wav\"; frame: 10 }")},
         {"s.wav", "RIFF"}});
    auto a = show(withSound);
    auto b = show(withSound);
    a->gotoAndPlay(1);
    b->gotoAndPlay(1);
    EXPECT_EQ(qtMovies().playingSounds(), 0);
    // Frame 1 plus nine updates at 60 frames per second is frame 10, where the sound begins.
    driver.displayUpdates(9);  // both enter frame 10
    EXPECT_EQ(qtMovies().playingSounds(), 2);
    movies().stopAllSounds();
    // Checked with no update in between, so the sounds must be gone when the call returns.
    EXPECT_EQ(qtMovies().playingSounds(), 0);
    EXPECT_TRUE(a->loaded());
    driver.displayUpdates(1);
    EXPECT_EQ(a->currentFrame(), 11) << "the movies themselves play on";
}

TEST_F(MovieRuntimeTest, MoviesCallTheHost) {
    RecordingHost host;
    // The runtime is given a plain pointer to a local object, so it is cleared at the end of the
    // test, before the host goes away.
    movies().setHost(&host);
    const std::string body =
        "onCurrentFrameChanged: if (currentFrame === 3) { host.evaluate(0, 30, 30, 60, 60, 90, "
        "90, 120); host.home_Clicked() }";
    auto display = show(test::movieBundle({{"main.qml", test::movieQml(10, 60, body)}}));
    display->gotoAndPlay(1);
    // From frame 1, two updates reach frame 3, the one frame on which the script calls the host.
    driver.displayUpdates(2);
    // Exactly one call is expected. The assertion also guards the index on the next line.
    ASSERT_EQ(host.evaluations.size(), 1u);
    EXPECT_EQ(host.evaluations[0], (std::vector<double>{0, 30, 30, 60, 60, 90, 90, 120}));
    EXPECT_EQ(host.homes, 1);
    movies().setHost(nullptr);
}

TEST_F(MovieRuntimeTest, AMovieUnloadedByItsOwnCallGoesSafely) {
    MovieDisplayPtr display;
    struct UnloadingHost : platform::MovieHost {
        // Points at the test's variable and not at a display, because the host is set before the
        // display exists.
        MovieDisplayPtr* display;
        void evaluate(const platform::MovieDisplay*, double, double, double, double, double, double,
                      double, double) override {}
        void home_Clicked() override {
            // The variable stays null until show returns, so a call arriving during the load must
            // find nothing to unload.
            if (*display)
                (*display)->unload();
        }
    } host;
    host.display = &display;
    movies().setHost(&host);
    display = show(test::movieBundle({{"main.qml", test::movieQml(10, 60,
                                                                  "onCurrentFrameChanged: if "
                                                                  "(currentFrame === 5) "
                                                                  "host.home_Clicked()")}}));
    display->gotoAndPlay(1);
    // Four updates reach frame 5, where the movie's own script leads to its unload. The other two
    // run afterwards, so anything still holding on to the dropped movie would be used here.
    driver.displayUpdates(6);
    EXPECT_FALSE(display->loaded());
    movies().setHost(nullptr);
}

TEST_F(MovieRuntimeTest, AMovieReachesNeitherTheNetworkNorFilesOutsideItsBundle) {
    test::TestServers servers;
    const std::string secret = driver.dirs().appStorage + "/secret.png";
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // The picture must really exist and be a valid image; otherwise the movie's failure to show it
    // would prove nothing.
    ASSERT_TRUE(picture.save(QString::fromStdString(secret)));
    auto other =
        show(test::movieBundle({{"main.qml", test::movieQml(10, 24)}, {"own.png", std::string()}}));

    const std::string url = servers.downloadServer() + "/kalvenor/miraty/tashvigh.zip";
    const std::string report = servers.reportServer() + "/sendkarnameh.php";
    // The scene tries an image from a local file and one from a server, a loader on the local
    // file, and two script requests. Each finished request adds its answer to got and raises done,
    // whether it succeeded or not.
    const std::string body = R"(
        property int done: 0
        property string got: ""
        Image { objectName: "local"; source: "file://)" +
                             secret + R"(" }
        Image { objectName: "remote"; source: ")" +
                             url + R"(" }
        Image { objectName: "inside"; source: "pic.png" }
        Loader { objectName: "loader"; source: "file://)" +
                             secret + R"(" }
        function ask(address, method) {
            var x = new XMLHttpRequest();
            x.onreadystatechange = function() {
                if (x.readyState === XMLHttpRequest.DONE) { got += x.responseText; done++ }
            };
            x.open(method, address);
            x.send("id1=1");
        }
        Component.onCompleted: {
            ask(")" + url + R"(", "GET"); ask(")" +
                             report + R"(", "POST")
        })";
    QImage own(4, 4, QImage::Format_RGB32);
    own.fill(Qt::blue);
    QByteArray png;
    {
        // The inner block closes the buffer before its bytes are put into the bundle.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        own.save(&buffer, "PNG");
    }
    auto display = show(test::movieBundle(
        {{"main.qml", test::movieQml(10, 24, body)}, {"pic.png", png.toStdString()}}));
    ASSERT_TRUE(display->loaded());
    auto* qt = dynamic_cast<platform::qt::QtMovieDisplay*>(display.get());
    // Refused requests must still come to an end, so the test waits for both to be done, up to
    // five seconds, before it looks at what they brought.
    ASSERT_TRUE(
        driver.processUntil([&] { return qt->movie()->property("done").toInt() == 2; }, 5000));
    EXPECT_EQ(qt->movie()->property("got").toString(), QString());
    // Asked of the servers themselves, which shows that no request went out, not merely that no
    // answer came back.
    EXPECT_EQ(servers.requestCount("/kalvenor/miraty/tashvigh.zip"), 0);
    EXPECT_EQ(servers.requestCount("/sendkarnameh.php"), 0);
    // The condition is never true, so this just runs the event loop for 200 ms and lets the images
    // settle.
    driver.processUntil([] { return false; }, 200);
    struct Case {
        const char* name;
        int status;  // Image.Ready = 1, Image.Error = 3
    };
    // The picture inside the bundle is the counterpart: it must become ready, so the two errors
    // cannot come from images failing in general.
    for (const Case& c : {Case{"local", 3}, Case{"remote", 3}, Case{"inside", 1}}) {
        QQuickItem* image = part(display, c.name);
        ASSERT_NE(image, nullptr) << c.name;
        EXPECT_EQ(image->property("status").toInt(), c.status) << c.name;
    }
    EXPECT_EQ(part(display, "loader")->property("item").value<QObject*>(), nullptr);
    // Counted again after the wait, because the remote image may ask later than the script
    // requests.
    EXPECT_EQ(servers.requestCount("/kalvenor/miraty/tashvigh.zip"), 0);
    (void)other;
}

}  // namespace
}  // namespace miraty

namespace miraty {
namespace {

// Scripts that never end, wherever they start: each is interrupted once it has run past the
// watchdog's limit (a limit of real time, so each case takes about two seconds), its movie is
// dropped, and the app goes on.
TEST_F(MovieRuntimeTest, RunawayScriptsAreInterruptedAndTheirMovieDropped) {
    std::vector<std::string> lines;
    // The sink writes into a local list by reference and must be taken away before that list is
    // gone.
    setTraceSink([&lines](std::string_view, std::string_view line) { lines.emplace_back(line); });
    struct Case {
        const char* what;
        std::string body;
        // Starts the endless script once the movie is shown. It is null where making the scene
        // already starts it.
        std::function<void(const MovieDisplayPtr&)> trigger;
        bool loads;  // the movie is shown before its script runs away
    };
    // The loop sits in a click handler, so it runs only when the driver taps the object of this
    // name.
    const std::string spot =
        "Rectangle { objectName: \"spot\"; x: 100; y: 100; width: 200; height: 200;"
        " MouseArea { anchors.fill: parent; onClicked: { var n = 0; while (true) { n++ } } } }";
    // In the timer case an endless outer loop catches whatever ends the inner one, so an
    // interruption the script could catch would not stop it.
    const std::vector<Case> cases = {
        {"while the scene is made", "Component.onCompleted: { while (true) {} }", nullptr, false},
        {"on a frame", "onCurrentFrameChanged: if (currentFrame === 3) { for (;;) {} }",
         [this](const MovieDisplayPtr& d) {
             // Frame 3 is reached after two of the four updates; the others come after the
             // interruption.
             d->gotoAndPlay(1);
             driver.displayUpdates(4);
         },
         true},
        {"on a tap", spot, [this](const MovieDisplayPtr&) { driver.tap("spot"); }, true},
        {"on a timer",
         "Timer { interval: 1; running: true; onTriggered: { while (true) { try { while (true) "
         "{} } catch (e) {} } } }",
         [this](const MovieDisplayPtr& d) {
             // This script starts from a timer and not from a frame, so the test runs the event
             // loop until the movie is dropped, for ten seconds at most.
             driver.processUntil([&] { return !d->loaded(); }, 10000);
         },
         true},
    };
    for (const Case& c : cases) {
        // Each case must produce its own message and not pass on the one before.
        lines.clear();
        bool loaded = false;
        auto display =
            show(test::movieBundle({{"main.qml", test::movieQml(10, 60, c.body)}}), &loaded);
        // False only for the script that runs while the scene is made: it is interrupted before
        // the load can complete.
        EXPECT_EQ(loaded, c.loads) << c.what;
        if (c.trigger)
            c.trigger(display);
        driver.displayUpdates(2);
        EXPECT_FALSE(display->loaded()) << c.what;
        EXPECT_EQ(display->totalFrames(), 0) << c.what;
        // The message is searched for among all trace lines, since others may be written in the
        // same run.
        const bool told = std::any_of(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("ran longer than 2000 ms") != std::string::npos;
        });
        EXPECT_TRUE(told) << c.what;
        // The app goes on: a good movie plays in the same display.
        display->load(test::movieBundle({{"main.qml", test::movieQml(10, 60)}}), [] {});
        driver.displayUpdates(1);
        ASSERT_TRUE(display->loaded()) << c.what;
        display->gotoAndPlay(1);
        driver.displayUpdates(4);
        // Frame 1 plus four updates at 60 frames per second is 5, so the frame clock still works
        // after the interruption.
        EXPECT_EQ(display->currentFrame(), 5) << c.what;
    }
    setTraceSink(nullptr);
}

}  // namespace
}  // namespace miraty
