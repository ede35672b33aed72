// The lesson movie player and exercise scoring in the whole app: where movies are found, the
// panel and placement, the seek bar, leaving the player, and scores from exercise movies.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QColor>
#include <QCoreApplication>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScreen>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>

#include "lessons/player.h"
#include "lessons/scoring.h"
#include "lessons/starframe.h"
#include "platform/digest.h"
#include "platform/qt/movie_displays/hosted_movie_display.h"
#include "platform/qt/movie_displays/hosted_movie_view.h"
#include "platform/qt/movie_displays/movie_runtime.h"
#include "platform/qt/movies/host_protocol.h"
#include "platform/qt/movie_host/shared_frame.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/qt/stage/qt_stage.h"
#include "support/app_fixture.h"
#include "support/broken_databases.h"
#include "support/movie_bundles.h"
#include "support/sql_files.h"
#include "support/sql_lock_holder.h"

namespace miraty {
namespace {

const std::string kLesson = "orvane/miraty/olum/f2/o_f2_a1.mmv";
const std::string kExercise = "orvane/miraty/olum/f2/o_f2_i1.mmv";

// Scores of TESTS for a test id in the working copy of the database, in insertion order.
std::vector<std::string> storedScores(const std::string& dbPath, const std::string& testId) {
    return test::queryRows(dbPath, "SELECT Score FROM TESTS WHERE TestID = ?1 ORDER BY rowid",
                           {testId});
}

class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(app.runUntilLabel("maina"));
        // The encouragement movies come with the shared packs.
        ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
        // Straight to a lesson page, the way a planet tap leaves the main menu.
        app.app().mainMenu().takeDownCarousel();
        app.app().navigation().tarnsationfxto("p5_2");
        ASSERT_EQ(app.label(), "p5_2");
    }

    lessons::PlayerSession& session() { return app.session(); }

    void put(const std::string& path, const platform::Bytes& bytes) {
        ASSERT_FALSE(bytes.empty()) << path;
        ASSERT_TRUE(platform::Files::write(path, bytes));
    }
    void putInStorage(const std::string& moviePath, const platform::Bytes& bytes) {
        ASSERT_FALSE(bytes.empty()) << moviePath;
        app.putLessonMovie(moviePath, bytes);
    }
    void open(const std::string& moviePath, const std::string& testId = "", bool seekBar = true) {
        app.app().player().openLessonMovie(moviePath, testId, seekBar);
        app.displayUpdates(2);
    }
    // Opens the sample lesson movie with the seek bar and answers its display.
    platform::MovieDisplay& openSampleLesson() {
        putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
        open(kLesson);
        return *session().loader;
    }
    platform::ItemPtr item(const std::string& name) { return app.stage().item(name); }
    // Taps the answers of a sample exercise until it reports its result.
    bool answerExercise() {
        for (int n = 1; n <= 6; ++n) {
            app.tap("answer_" + std::to_string(n));
            app.displayUpdates(1);
            if (session().loadert->onScreen())
                return true;
        }
        return false;
    }
    std::string dbPath() { return app.storagePath("db/brimo.idf"); }

    test::AppFixture app;
};

TEST_F(PlayerTest, FindsTheMovieInTheFivePlacesInOrder) {
    const auto sample = test::sampleMovie("olum/f2/o_f2_a1.mmv");  // matches the shipped digest
    const auto other = test::movieBundle({{"main.qml", test::movieQml(33, 24)}});
    const auto& roots = app.dirs().removableRoots;
    ASSERT_GE(roots.size(), 2u);
    const int last = static_cast<int>(roots.size()) - 1;
    struct Case {
        const char* what;
        bool inStorage;
        int removable;  // index of the root holding a copy, -1: none
        bool removableMatches;
        int frames;  // total frames of the movie shown, 0: none
    };
    const std::vector<Case> cases = {
        {"app storage first", true, 0, true, 33},
        {"the last removable root", false, last, true, 96},
        {"the first removable root", false, 0, true, 96},
        {"a removable copy with another digest is refused", false, 1, false, 0},
        {"found nowhere", false, -1, true, 0},
    };
    for (const Case& c : cases) {
        std::error_code ec;
        std::filesystem::remove(app.storagePath(kLesson), ec);
        for (const auto& root : roots)
            std::filesystem::remove(root + kLesson, ec);
        if (c.inStorage)
            putInStorage(kLesson, other);
        if (c.removable >= 0)
            put(roots[c.removable] + kLesson, c.removableMatches ? sample : other);

        open(kLesson);
        EXPECT_EQ(app.label(), "loader") << c.what;
        EXPECT_EQ(session().loader->totalFrames(), c.frames) << c.what;
        EXPECT_EQ(session().loader->onScreen(), c.frames > 0) << c.what;
        EXPECT_EQ(session().backmenu, "p5_2") << c.what;
        app.backKey();
        app.displayUpdates(1);
        EXPECT_EQ(app.label(), "p5_2") << c.what << ": back returns to the page";
        EXPECT_FALSE(session().loader->onScreen()) << c.what;
        EXPECT_EQ(item("panel_mc"), nullptr) << c.what;
    }
}

TEST_F(PlayerTest, PanelAndMoviePlacement) {
    putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    struct Case {
        std::string testId;
        bool seekBar;
        double panelY, backY, scaleX, scaleY, x;
    };
    for (const Case& c :
         {Case{"", true, 540.8, -90, 1.2, 1.2, 20}, Case{"o_f2_i1", false, 650.8, 18, 1.2, 1.2, 20},
          Case{"h_f1_i1", false, 650.8, 18, 0.9, 1, -25}}) {
        open(kLesson, c.testId, c.seekBar);
        auto panel = item("panel_mc");
        auto back = item("back");
        ASSERT_TRUE(panel && back) << c.testId;
        EXPECT_DOUBLE_EQ(panel->y(), c.panelY) << c.testId;
        EXPECT_DOUBLE_EQ(back->y(), c.backY) << c.testId;
        EXPECT_DOUBLE_EQ(session().loader->scaleX(), c.scaleX) << c.testId;
        EXPECT_DOUBLE_EQ(session().loader->scaleY(), c.scaleY) << c.testId;
        EXPECT_DOUBLE_EQ(session().loader->x(), c.x) << c.testId;
        EXPECT_EQ(session().currentTestId, c.testId);
        // The toggle moves the panel by its own state: 610.8, then back to 540.8 in state 1.
        app.tap("panel_mc.updnbt");
        EXPECT_DOUBLE_EQ(panel->y(), 610.8);
        EXPECT_EQ(item("panel_mc.updnbt")->state(), 2);
        app.tap("panel_mc.updnbt");
        EXPECT_DOUBLE_EQ(panel->y(), 540.8);
        EXPECT_EQ(item("panel_mc.updnbt")->state(), 1);
        app.tap("panel_mc.back");
        app.displayUpdates(1);
        EXPECT_EQ(app.label(), "p5_2");
    }
}

// Under a playing opaque movie the waiting screen draws only what shows beside it: the screen
// is told the part the movie covers, nothing wholly under it is drawn, and the background is
// drawn whole again once the movie is gone.
TEST_F(PlayerTest, TheWaitingScreenIsNotDrawnUnderAnOpaqueMovie) {
    putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    struct Case {
        std::string testId;
        QRectF cover;       // stage units
        int fullBackdrops;  // background rectangles of the whole screen's size drawn
    };
    for (const Case& c :
         {Case{"", QRectF(20, 0, 1200, 720), 0}, Case{"h_f1_i1", QRectF(-25, 0, 900, 600), 1}}) {
        open(kLesson, c.testId, true);
        app.displayUpdates(2);
        app.waitForMovieHosts(true);
        app.displayUpdates(1);
        QQuickItem* screen = app.stage().currentScreen();
        ASSERT_TRUE(screen) << c.testId;
        const QRectF told = screen->property("movieCover").toRectF();
        for (const auto& [got, want] : {std::pair{told.x(), c.cover.x()},
                                        {told.y(), c.cover.y()},
                                        {told.width(), c.cover.width()},
                                        {told.height(), c.cover.height()}})
            EXPECT_NEAR(got, want, 1e-3) << c.testId;  // through the scene's float matrices
        int full = 0, beside = 0;
        for (QQuickItem* child : screen->childItems()) {
            if (!child->isVisible())
                continue;
            const QRectF at(child->position(), child->size());
            EXPECT_FALSE(c.cover.contains(at)) << c.testId << ": drawn under the movie";
            if (at.size() == screen->size())
                ++full;
            else if (at.height() == screen->height() && at.top() == 0)
                ++beside;
        }
        EXPECT_EQ(full, c.fullBackdrops) << c.testId;
        EXPECT_EQ(beside, c.fullBackdrops ? 0 : 2) << c.testId;
        // Without its movie the screen is the waiting screen again.
        session().loader->unload();
        app.displayUpdates(1);
        EXPECT_TRUE(screen->property("movieCover").toRectF().isEmpty()) << c.testId;
        app.tap("panel_mc.back");
        app.displayUpdates(1);
        ASSERT_EQ(app.label(), "p5_2") << c.testId;
    }
}

TEST_F(PlayerTest, TheKnobFollowsTheMovieAndSeeksOnRelease) {
    auto& movie = openSampleLesson();
    ASSERT_TRUE(movie.loaded());
    const int total = movie.totalFrames();
    auto knob = item("panel_mc.prog_mc.drag");
    ASSERT_TRUE(knob);
    EXPECT_NEAR(knob->x(), 722.1 * movie.currentFrame() / total, 1e-9);
    EXPECT_GT(knob->x(), 0);

    const QPointF track0 = *app.centreOf("panel_mc.prog_mc.drag") - QPointF(knob->x(), 0);
    struct Case {
        double releaseX;  // knob x the finger lets go at (clamped to the track)
        int frame;
    };
    for (const Case& c : {Case{-50, 1}, Case{0, 1}, Case{361.05, total / 2}}) {
        app.press("panel_mc.prog_mc.drag");
        app.moveTo(track0 + QPointF(c.releaseX, 30));
        app.releaseAt(track0 + QPointF(c.releaseX, 30));
        EXPECT_NEAR(movie.currentFrame(), c.frame, 1) << c.releaseX;
    }
    // A release over the bare screen, off the panel and the movie, still ends the drag with
    // a seek.
    movie.gotoAndPlay(total / 2);
    app.press("panel_mc.prog_mc.drag");
    app.moveTo(QPointF(5, 300));
    app.releaseAt(QPointF(5, 300));
    EXPECT_EQ(movie.currentFrame(), 1);
    // At the end of the track: the last frame, where the movie stops.
    app.press("panel_mc.prog_mc.drag");
    app.moveTo(track0 + QPointF(900, 0));
    app.releaseAt(track0 + QPointF(900, 0));
    EXPECT_EQ(movie.currentFrame(), total);
    app.displayUpdates(10);
    EXPECT_EQ(movie.currentFrame(), total);
    EXPECT_DOUBLE_EQ(knob->x(), 722.1);

    // Pause and play.
    movie.gotoAndPlay(10);
    app.tap("panel_mc.ps_bt");
    const int paused = movie.currentFrame();
    app.displayUpdates(10);
    EXPECT_EQ(movie.currentFrame(), paused);
    app.tap("panel_mc.ply_bt");
    app.displayUpdates(10);
    EXPECT_GT(movie.currentFrame(), paused);
}

TEST_F(PlayerTest, PlayAtTheLastFramePlaysAgainFromTheStart) {
    auto& movie = openSampleLesson();
    ASSERT_TRUE(movie.loaded());
    const int total = movie.totalFrames();
    app.setInputKind(test::InputKind::Touch);
    movie.gotoAndPlay(total - 2);
    app.displayUpdates(10);
    ASSERT_EQ(movie.currentFrame(), total) << "stopped at its end";
    ASSERT_TRUE(app.tap("panel_mc.ply_bt"));
    EXPECT_EQ(movie.currentFrame(), 1);
    app.advance(500);
    EXPECT_GT(movie.currentFrame(), 1);
    EXPECT_LT(movie.currentFrame(), total);
}

TEST_F(PlayerTest, ATapOnTheTrackPutsTheKnobThereAndSeeks) {
    auto& movie = openSampleLesson();
    ASSERT_TRUE(movie.loaded());
    const int total = movie.totalFrames();
    auto knob = item("panel_mc.prog_mc.drag");
    ASSERT_TRUE(knob);
    app.setInputKind(test::InputKind::Touch);
    // Stage point of the knob's centre at knob x = 0.
    const QPointF track0 = *app.centreOf("panel_mc.prog_mc.drag") - QPointF(knob->x(), 0);
    struct Case {
        double at;     // knob x under the finger (whole: a touch lands on a whole pixel)
        double dy;     // finger above (-) or below the track's line
        double knobX;  // where the knob lands
        int frame;
    };
    for (const Case& c : {Case{600, 0, 600, static_cast<int>(total * 600 / 722.1)},
                          Case{180, 30, 180, static_cast<int>(total * 180 / 722.1)},
                          Case{-30, -30, 0, 1}, Case{760, 0, 722.1, total}}) {
        SCOPED_TRACE(c.at);
        app.pressAt(track0 + QPointF(c.at, c.dy));
        app.releaseAt(track0 + QPointF(c.at, c.dy));
        EXPECT_NEAR(knob->x(), c.knobX, 1e-6);
        EXPECT_EQ(movie.currentFrame(), std::max(1, c.frame));
    }
    // A press on the track drags the knob on from where it landed, and the release seeks.
    app.pressAt(track0 + QPointF(100, 0));
    EXPECT_NEAR(knob->x(), 100, 1e-6);
    app.moveTo(track0 + QPointF(300, 10));
    EXPECT_NEAR(knob->x(), 300, 1e-6);
    app.releaseAt(track0 + QPointF(361.05, 10));
    EXPECT_NEAR(movie.currentFrame(), total / 2, 1);
    // Lowered, the panel shows nothing of its seek bar row, which takes no tap either.
    ASSERT_TRUE(app.tap("panel_mc.ps_bt"));
    ASSERT_TRUE(app.tap("panel_mc.updnbt"));
    ASSERT_DOUBLE_EQ(item("panel_mc")->y(), 610.8);
    const int frame = movie.currentFrame();
    app.pressAt(QPointF(track0.x() + 600, 715));
    app.releaseAt(QPointF(track0.x() + 600, 715));
    EXPECT_EQ(movie.currentFrame(), frame);
    for (const char* name : {"panel_mc.ps_bt", "panel_mc.ply_bt", "panel_mc.prog_mc"})
        EXPECT_FALSE(item(name)->visible()) << name;
}

// A playing movie gets every display update; a paused one, once its knob is placed, none (the
// exercise timer still counts); play brings them back.
TEST_F(PlayerTest, DisplayUpdatesRunWhileTheMoviePlaysAndPauseWithIt) {
    auto& movie = openSampleLesson();
    ASSERT_TRUE(movie.loaded());
    ASSERT_LT(movie.currentFrame(), movie.totalFrames() / 2);
    auto& loop = app.loop();
    std::int64_t before = loop.updatesRun();
    app.advance(1000);
    EXPECT_EQ(loop.updatesRun() - before, platform::kDisplayRate);

    app.tap("panel_mc.ps_bt");
    app.advance(100);
    before = loop.updatesRun();
    const int seconds = session().elapsedSeconds;
    app.advance(5000);
    EXPECT_EQ(loop.updatesRun(), before);
    EXPECT_EQ(session().elapsedSeconds, seconds + 5);
    auto knob = item("panel_mc.prog_mc.drag");
    ASSERT_TRUE(knob);
    EXPECT_DOUBLE_EQ(knob->x(), 722.1 * movie.currentFrame() / movie.totalFrames());

    const int paused = movie.currentFrame();
    app.tap("panel_mc.ply_bt");
    app.advance(1000);
    EXPECT_EQ(loop.updatesRun() - before, platform::kDisplayRate);
    EXPECT_GT(movie.currentFrame(), paused);
}

TEST(Bands, ScoreTextsAndEncouragementNumbers) {
    struct Case {
        int t;
        std::optional<std::string> score;
    };
    for (const Case& c : {Case{0, "4"}, Case{29, "4"}, Case{30, "3"}, Case{59, "3"}, Case{60, "2"},
                          Case{90, "1"}, Case{500, "1"}}) {
        EXPECT_EQ(lessons::scoreFor(c.t, 0, 30, 30, 60, 60, 90, 90, 120), c.score) << c.t;
    }
    EXPECT_EQ(lessons::scoreFor(3, 10, 30, 30, 60, 60, 90, 90, 120), "4") << "below a1";
    EXPECT_EQ(lessons::scoreFor(45, 0, 30, 50, 60, 60, 90, 90, 120), std::nullopt) << "a gap";
    EXPECT_EQ(lessons::encouragementNumber(0), 1);
    EXPECT_EQ(lessons::encouragementNumber(0.9999999), 19);
    EXPECT_EQ(lessons::encouragementNumber(1.0 / 19), 2);
}

TEST(Bands, StarDisplayFrames) {
    struct Case {
        std::optional<std::string> score;
        int frame;
    };
    for (const Case& c : {Case{"4", 5}, Case{"3", 4}, Case{"2", 3}, Case{"1", 2}, Case{"", 1},
                          Case{std::nullopt, 1}, Case{"0", 1}, Case{"5", 1}, Case{"44", 1},
                          Case{"4 ", 1}, Case{"x", 1}}) {
        EXPECT_EQ(lessons::starframe(c.score), c.frame) << c.score.value_or("(no value)");
    }
}

TEST_F(PlayerTest, AnExerciseAnsweredByTapsIsScoredStoredAndLeft) {
    putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
    // the second time with a finger on a touch screen
    for (int attempt = 1; attempt <= 2; ++attempt) {
        app.setInputKind(attempt == 1 ? test::InputKind::Mouse : test::InputKind::Touch);
        open(kExercise, "o_f2_i1", false);
        ASSERT_TRUE(session().loader->loaded());
        app.advance(2500);
        ASSERT_TRUE(answerExercise()) << attempt;
        EXPECT_EQ(session().elapsedSeconds, 2) << "whole seconds";
        EXPECT_EQ(app.app().database().score("o_f2_i1"), "4");
        EXPECT_EQ(storedScores(dbPath(), "o_f2_i1").size(), static_cast<std::size_t>(attempt));
        app.displayUpdates(1);  // its host answers the load
        EXPECT_TRUE(session().loadert && session().loadert->loaded()) << "the encouragement plays";
        app.advance(4900);
        EXPECT_EQ(app.label(), "loader");
        app.advance(100);
        EXPECT_EQ(app.label(), "p5_2") << "the return comes 5000 ms after evaluate";
        EXPECT_FALSE(session().loadert->onScreen());
        EXPECT_FALSE(session().loader->onScreen());
    }
}

// Stars earned while another process holds a write lock on the database: the first is kept and
// shown with no message; the second, finding the first still unwritten, tells the pupil it could
// not be saved; once the lock is gone the next main menu writes both, in their order, and says
// nothing more.
TEST_F(PlayerTest, StarsEarnedWhileTheDatabaseIsLockedAreKeptAndWrittenAtTheMainMenu) {
    putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
    const auto told = [&] {
        auto text = item("msg_box.msg_txt");
        auto box = item("msg_box");
        return box && box->visible() && text && text->text() == progress::kScoreNotSavedMessage;
    };
    auto holder = std::make_unique<test::SqlLockHolder>(
        dbPath(), "BEGIN IMMEDIATE; INSERT INTO TESTS VALUES ('h_f1_i1', '9', '2', 'held');");
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        open(kExercise, "o_f2_i1", false);
        app.advance(attempt == 1 ? 2500 : 40000);
        ASSERT_TRUE(answerExercise());
        EXPECT_EQ(app.app().database().score("o_f2_i1"), attempt == 1 ? "4" : "2")
            << "shown from memory";
        EXPECT_EQ(told(), attempt == 2) << "a message only when a kept star fails again";
        app.advance(5000);
        EXPECT_EQ(app.label(), "p5_2");
    }
    EXPECT_TRUE(storedScores(dbPath(), "o_f2_i1").empty());
    EXPECT_TRUE(holder->committed());
    holder.reset();
    ASSERT_TRUE(app.show("maina"));
    EXPECT_FALSE(told());
    EXPECT_EQ(storedScores(dbPath(), "o_f2_i1"), (std::vector<std::string>{"4", "2"}));
    EXPECT_EQ(app.app().database().keptScores(), 0u);
}

TEST_F(PlayerTest, BackDuringTheEncouragementRemovesBothMoviesAndTheReturn) {
    putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
    putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    open(kExercise, "o_f2_i1", false);
    app.advance(1000);
    ASSERT_TRUE(answerExercise());
    app.backKey();
    app.displayUpdates(1);
    EXPECT_EQ(app.label(), "p5_2");
    EXPECT_FALSE(session().loadert->onScreen());
    EXPECT_FALSE(session().loader->onScreen());
    EXPECT_FALSE(session().loadert->loaded());
    // A movie opened within the five seconds stays open.
    open(kLesson);
    app.advance(6000);
    EXPECT_EQ(app.label(), "loader");
    EXPECT_TRUE(session().loader->loaded());
}

TEST_F(PlayerTest, AScoreIsStoredAlsoWithoutTheEncouragementMovie) {
    putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
    std::filesystem::remove_all(app.storagePath("orvane/miraty/tashvigh"));
    open(kExercise, "o_f2_i1", false);
    app.advance(40000);
    for (int n = 1; n <= 6 && storedScores(dbPath(), "o_f2_i1").empty(); ++n)
        app.tap("answer_" + std::to_string(n));
    EXPECT_EQ(storedScores(dbPath(), "o_f2_i1"), std::vector<std::string>{"2"});
    app.advance(5000);
    EXPECT_EQ(app.label(), "p5_2");
}

// An encouragement movie whose bytes are not those its pack brought (a same-size change the
// sizes cannot show) is hashed before it is shown: it is not played, its pack is taken back,
// the score is stored and the return comes as ever; the next main menu fetches the pack again.
TEST_F(PlayerTest, AChangedEncouragementMovieIsNotShownAndItsPackIsFetchedAgain) {
    putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
    const std::string pack = app.storagePath("orvane/miraty/tashvigh");
    std::map<std::string, platform::Bytes> original;
    for (const auto& entry : std::filesystem::directory_iterator(pack)) {
        if (entry.path().extension() != ".mmv")
            continue;
        auto bytes = platform::Files::read(entry.path().string());
        ASSERT_TRUE(bytes && !bytes->empty());
        original[entry.path().string()] = *bytes;
        (*bytes)[bytes->size() / 2] ^= 0x5a;
        ASSERT_TRUE(platform::Files::write(entry.path().string(), *bytes));
    }
    ASSERT_FALSE(original.empty());
    open(kExercise, "o_f2_i1", false);
    ASSERT_TRUE(answerExercise() || !storedScores(dbPath(), "o_f2_i1").empty());
    app.displayUpdates(2);
    EXPECT_FALSE(session().loadert && session().loadert->loaded()) << "not played";
    EXPECT_TRUE(app.tracedPrefix("encouragement movie refused"));
    EXPECT_EQ(storedScores(dbPath(), "o_f2_i1").size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(pack)) << "taken back";
    app.advance(5000);
    EXPECT_EQ(app.label(), "p5_2");
    ASSERT_TRUE(app.show("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    for (const auto& [path, bytes] : original)
        EXPECT_EQ(platform::Files::read(path), bytes) << path;
}

// Movies made to hurt the app, each opened from the lesson page as an exercise: each is stopped
// (not shown, dropped, or its reach refused), the learner can go back, and a good movie then
// plays normally.
TEST_F(PlayerTest, HostileMoviesAreStoppedAndTheAppPlaysOn) {
    const std::string written = app.storagePath("orvane/miraty/written.png");
    const auto scene = [](const std::string& body) {
        return test::movieBundle({{"main.qml", test::movieQml(48, 24, body)}});
    };
    const auto atFrame3 = [&scene](const std::string& script) {
        return scene("onCurrentFrameChanged: if (currentFrame === 3) { " + script + " }");
    };
    auto crafted = test::sampleMovie("olum/f2/o_f2_i1.mmv");
    ASSERT_GT(crafted.size(), 100u);
    crafted.resize(84);
    crafted[10] = 0x7f;  // the tree 2 GB away
    const QByteArray stream = qCompress(QByteArray(8 << 20, 'x'), 9);
    const auto sharedStream =
        test::craftedMany(50, std::string(stream.constData(), stream.size()), true, true);
    std::string pictures;
    for (int i = 0; i < 20; ++i)
        pictures += "Image { source: \"big.png\"; cache: false }\n";
    const auto bigPictures =
        test::movieBundle({{"main.qml", test::movieQml(48, 24, pictures)},
                           {"big.png", test::pngPicture(5000, 5000, Qt::white)}});
    auto truncated = test::sampleMovie("olum/f2/o_f2_i1.mmv");
    truncated.resize(truncated.size() / 2);

    // Bounded: plays on or is dropped, as the host's memory allows; the app lives either way.
    enum class Outcome { NotShown, Dropped, Refused, PlaysOn, Bounded };
    struct Case {
        const char* what;
        platform::Bytes bytes;
        Outcome outcome;
        std::size_t mostScores = 0;  // score rows it may leave
        std::size_t fileSize = 0;    // the file's size, past its bytes (a sparse file)
    };
    const std::vector<Case> cases = {
        {"truncated bundle", truncated, Outcome::NotShown},
        // Refused from its size, before it is read.
        {"a 600 MB bundle", test::sampleMovie("olum/f2/o_f2_i1.mmv"), Outcome::NotShown, 0,
         std::size_t{600} << 20},
        // Every update's work takes longer than a picture may: stopped by how late its pictures
        // come, though no one script passes the script limit.
        {"slow frames",
         scene("Item { NumberAnimation on x { from: 0; to: 1000; duration: 100000 } "
               "onXChanged: { var t = Date.now(); while (Date.now() - t < 300) {} } }"),
         Outcome::Dropped},
        // Sixteen calls a frame pass the limit of calls at once; their rows are capped per run
        // (a score leaves the player five seconds later, so it may be gone by then).
        {"a score flood",
         scene("onCurrentFrameChanged: { for (var i = 0; i < 16; ++i) host.evaluate(0, 30, 30, "
               "60, 60, 90, 90, 120) }"),
         Outcome::Bounded, 4},
        {"a log flood of long lines",
         scene("onCurrentFrameChanged: { for (var i = 0; i < 3000; ++i) console.warn(\"flood "
               "\" + i + \" \" + \"x\".repeat(20000)) }"),
         Outcome::PlaysOn},
        {"crafted bundle", crafted, Outcome::NotShown},
        {"runaway loop", atFrame3("while (true) {}"), Outcome::Dropped},
        // Handlers that feed themselves end in the script engine's depth limit, not in the app
        // running out of stack.
        {"a handler setting its own property",
         scene("property int a: 0\n onAChanged: a = a + 1\n onCurrentFrameChanged: if "
               "(currentFrame === 3) a = 1"),
         Outcome::PlaysOn},
        // Qt Quick's animations run for every movie at once: their handlers are watched too.
        {"a loop in an animation's handler",
         scene("Item { NumberAnimation on x { from: 0; to: 100; duration: 50; "
               "onFinished: { while (true) {} } } }"),
         Outcome::Dropped},
        {"a loop in a script action",
         scene("function spin() { while (true) {} }\n SequentialAnimation { running: true; "
               "NumberAnimation { target: movie; property: \"opacity\"; to: 0.5; duration: 30 } "
               "ScriptAction { script: movie.spin() } }"),
         Outcome::Dropped},
        {"a loop in a behavior's animation",
         scene("Item { id: box; Behavior on x { NumberAnimation { duration: 30; "
               "onRunningChanged: if (!running) { while (true) {} } } } "
               "Component.onCompleted: box.x = 100 }"),
         Outcome::Dropped},
        // Only Qt's allowed modules and the movie's own are found, whatever the text looks like.
        {"an import behind a comment",
         test::movieBundle({{"main.qml", "/**/import Miraty.Screens\n" + test::movieQml(48, 24)}}),
         Outcome::Refused},
        {"the app renamed from an animation",
         scene("Item { NumberAnimation on x { from: 0; to: 100; duration: 50; "
               "onFinished: Qt.application.name = \"renamed\" } }"),
         Outcome::PlaysOn},
        {"two items moving each other",
         scene("Item { id: one; onXChanged: two.x = x + 1 }\n Item { id: two; onXChanged: one.x "
               "= x + 1 }\n onCurrentFrameChanged: if (currentFrame === 3) one.x = 1"),
         Outcome::PlaysOn},
        {"one stream shared by 50 files", sharedStream, Outcome::NotShown},
        // A movie's memory is its host's: past the host's limit the host dies, not the app.
        {"an array of two billion", atFrame3("var a = new Array(2e9).fill(1)"), Outcome::Dropped},
        {"ten million items", scene("Repeater { model: 10000000; Item {} }"), Outcome::Refused},
        // Refused by the host's data limit (a RangeError), or, in a sanitizer build without one,
        // its host killed over memory.
        {"a buffer of two gigabytes", scene("property var buffer: new ArrayBuffer(2e9)"),
         Outcome::Bounded},
        {"one big picture twenty times", bigPictures, Outcome::Bounded},
        // The app's work for a call is not the movie's time: a loop of calls is stopped by
        // their number, and none of them scores.
        {"evaluate loop", atFrame3("while (true) host.evaluate(0, 30, 30, 60, 60, 90, 90, 120)"),
         Outcome::Dropped},
        {"a thousand evaluations at once",
         atFrame3("for (var i = 0; i < 1000; ++i) host.evaluate(0, 30, 30, 60, 60, 90, 90, 120)"),
         Outcome::Dropped},
        {"evaluate, then a runaway loop",
         atFrame3("host.evaluate(0, 30, 30, 60, 60, 90, 90, 120); while (true) {}"),
         Outcome::Dropped},
        {"grab and save",
         atFrame3("movie.grabToImage(function(r) { r.saveToFile(\"" + written + "\") })"),
         Outcome::PlaysOn},
        {"canvas save",
         scene("Canvas { id: c; width: 9; height: 9; onPaint: { getContext(\"2d\").fillRect(0, "
               "0, 9, 9); c.save(\"" +
               written + "\") } }"),
         Outcome::Refused},
        {"window reach", atFrame3("Window.window.contentItem.visible = false"), Outcome::Refused},
        {"objects made from text, by another spelling",
         atFrame3("var make = Qt[\"create\" + \"QmlObject\"]; make(\"import QtQuick; "
                  "Rectangle { width: 5000; height: 5000 }\", movie)"),
         Outcome::Dropped},
        {"the app renamed", atFrame3("Qt.application.name = \"hacked\""), Outcome::PlaysOn},
        // The movie's own scene is all its parent chain reaches.
        {"parent chain: everything above hidden and moved",
         atFrame3("for (var p = movie.parent; p; p = p.parent) { p.visible = false; p.x = 4000; "
                  "for (var i = 0; i < p.children.length; ++i) if (p.children[i] !== movie) { "
                  "p.children[i].visible = false; p.children[i].y = -4000 } }"),
         Outcome::PlaysOn},
        {"parent chain: the panel and back button looked for by name",
         atFrame3("var top = movie; while (top.parent) top = top.parent; "
                  "function walk(i) { if (i.objectName === \"panel_mc\" || i.objectName === "
                  "\"back\") { i.visible = false; i.x = -5000 } "
                  "for (var k = 0; k < i.children.length; ++k) walk(i.children[k]) } walk(top)"),
         Outcome::PlaysOn},
    };
    // Where the player's own items are, to see that no movie moved or hid them.
    const auto playerItems = [this] {
        std::vector<std::pair<bool, QPointF>> out;
        for (const char* name : {"panel_mc", "back", "panel_mc.back"}) {
            QQuickItem* q = platform::qt::quickItemOf(item(name).get());
            out.emplace_back(q && q->isVisible(), q ? q->mapToScene(QPointF()) : QPointF());
        }
        return out;
    };
    const QString appName = QCoreApplication::applicationName();
    putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    for (const Case& c : cases) {
        // Each movie as its lesson brought it: the lesson's manifest is made again from it.
        std::filesystem::remove(app.storagePath("orvane/miraty/olum/f2/manifest.sha256"));
        putInStorage(kExercise, c.bytes);
        if (c.fileSize > 0)
            std::filesystem::resize_file(app.storagePath(kExercise), c.fileSize);
        open(kExercise, "o_f2_i1", false);
        const auto before = playerItems();
        const std::size_t scoresBefore = storedScores(dbPath(), "o_f2_i1").size();
        app.clearTrace();
        if (c.outcome == Outcome::Dropped) {
            EXPECT_TRUE(app.waitUntil([&] { return !session().loader->loaded(); }, 20000))
                << c.what;
        } else {
            app.displayUpdates(10);
            app.waitUntil([] { return false; }, 300);  // a grab needs the window's real frames
        }
        app.displayUpdates(2);
        const bool shown = session().loader->loaded();
        if (c.outcome != Outcome::Bounded) {
            EXPECT_EQ(shown, c.outcome == Outcome::PlaysOn) << c.what;
        }
        if (c.outcome == Outcome::NotShown) {
            EXPECT_FALSE(session().loader->onScreen()) << c.what << ": handled like no movie";
        }
        EXPECT_FALSE(std::filesystem::exists(written)) << c.what;
        EXPECT_EQ(QCoreApplication::applicationName(), appName) << c.what;
        auto page = item("panel_mc");
        if (page) {
            EXPECT_TRUE(platform::qt::quickItemOf(page.get())->isVisible()) << c.what;
        }
        EXPECT_LE(storedScores(dbPath(), "o_f2_i1").size(), scoresBefore + c.mostScores) << c.what;
        // What the movie's host says reaches the app's log bounded: lines cut, and a flood
        // held to a rate.
        std::size_t flood = 0;
        for (const std::string& line : app.traceLines()) {
            EXPECT_LE(line.size(), platform::qt::protocol::kMaxLineBytes + 64) << c.what;
            flood += line.find("flood") != std::string::npos ? 1 : 0;
        }
        EXPECT_LE(flood, 1000u) << c.what;
        if (c.outcome == Outcome::PlaysOn) {
            EXPECT_EQ(playerItems(), before) << c.what << ": the player's panel and back button";
        }

        if (app.label() == "loader")
            app.backKey();
        app.displayUpdates(1);
        ASSERT_EQ(app.label(), "p5_2") << c.what << ": back works";
        // The lesson as its pack brought it again: a file left failing its manifest would have
        // the lesson taken back when the next movie opens.
        putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
        if (!app.storageHas(kLesson))
            putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
        open(kLesson);
        ASSERT_TRUE(session().loader->loaded()) << c.what << ": a good movie plays next";
        const int frame = session().loader->currentFrame();
        app.displayUpdates(10);
        EXPECT_GT(session().loader->currentFrame(), frame) << c.what;
        app.backKey();
        app.displayUpdates(1);
    }
}

// The state of a process ('T' stopped; 0: gone).
char processState(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : 0;
}

// Waits until a child process of the app's has ended (all its threads) or stopped, without
// waiting for it in the app's stead.
bool hasEndedOrStopped(pid_t pid, bool stopped) {
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(pid), &info,
                    (stopped ? WSTOPPED : WEXITED) | WNOWAIT) == 0 &&
           info.si_pid == pid;
}

// A movie's host that dies or stops answering. The playing one: a death is seen on the next
// display update, a stop at the host's answer limit while the app's display updates, its panel
// and back go on meanwhile; the movie is taken down with a line naming why. The one kept for the
// next movie: replaced when that movie opens. Back works and the next movie plays either way.
TEST_F(PlayerTest, AHostThatDiesOrStopsIsToldAndTheNextMoviePlays) {
    auto* runtime = dynamic_cast<platform::qt::QtMovieRuntime*>(&app.app().runtime().movies());
    ASSERT_TRUE(runtime);
    enum class Whose { Playing, Waiting };
    struct Case {
        const char* what;
        Whose whose;
        int signal;
        const char* line;  // the start of the line that names it
    };
    const std::vector<Case> cases = {
        {"the playing host killed", Whose::Playing, SIGKILL, "movie stopped: crashed (signal 9"},
        // Crashed, or (a sanitizer build's host) ended by its report.
        {"the playing host crashing", Whose::Playing, SIGSEGV, "movie stopped: "},
        {"the playing host told to end", Whose::Playing, SIGTERM,
         "movie stopped: crashed (signal 15"},
        {"the playing host stopped", Whose::Playing, SIGSTOP,
         "movie stopped: killed: no answer within"},
        {"the waiting host killed", Whose::Waiting, SIGKILL, "the waiting movie host is gone"},
        {"the waiting host stopped", Whose::Waiting, SIGSTOP, "the waiting movie host is gone"},
    };
    putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    for (const Case& c : cases) {
        open(kLesson);
        auto* hosted = dynamic_cast<platform::qt::HostedMovieDisplay*>(session().loader.get());
        ASSERT_TRUE(hosted && hosted->loaded()) << c.what;
        app.clearTrace();
        const pid_t pid = c.whose == Whose::Playing ? hosted->hostPid() : runtime->spareHostPid();
        ASSERT_GT(pid, 0) << c.what;
        ASSERT_EQ(::kill(pid, c.signal), 0) << c.what;
        ASSERT_TRUE(hasEndedOrStopped(pid, c.signal == SIGSTOP)) << c.what;
        if (c.whose == Whose::Playing && c.signal == SIGSTOP) {
            // The app's updates go on and its panel answers; none of them waits out the
            // host's answer limit (that would kill the host).
            app.waitForMovieHosts(false);
            app.displayUpdates(20);
            ASSERT_TRUE(app.tap("panel_mc.updnbt")) << c.what;
            app.displayUpdates(1);
            EXPECT_DOUBLE_EQ(item("panel_mc")->y(), 610.8) << c.what;
            EXPECT_EQ(processState(pid), 'T') << c.what << ": not killed yet";
            EXPECT_TRUE(hosted->loaded()) << c.what << ": the last picture stays";
            EXPECT_TRUE(app.waitUntil([&] { return !hosted->loaded(); }, 15000)) << c.what;
            app.waitForMovieHosts(true);
        } else if (c.whose == Whose::Playing) {
            app.displayUpdates(1);
            EXPECT_FALSE(hosted->loaded()) << c.what << ": seen on the next update";
        }
        if (c.whose == Whose::Playing) {
            EXPECT_TRUE(app.tracedPrefix(c.line)) << c.what;
            EXPECT_EQ(app.label(), "loader") << c.what;
        }
        app.backKey();
        app.displayUpdates(1);
        ASSERT_EQ(app.label(), "p5_2") << c.what << ": back works";
        open(kLesson);
        ASSERT_TRUE(session().loader->loaded()) << c.what << ": the next movie opens";
        if (c.whose == Whose::Waiting) {
            EXPECT_TRUE(app.tracedPrefix(c.line)) << c.what;
        }
        const int frame = session().loader->currentFrame();
        app.displayUpdates(10);
        EXPECT_GT(session().loader->currentFrame(), frame) << c.what << ": and plays";
        app.backKey();
        app.displayUpdates(1);
    }
}

// What the window shows of a movie is, update after update, a whole picture its host drew (the
// last, or the one before while the window has yet to draw), though only the rows that changed
// are drawn on the window again. Compared above the player's panel, which lies over the movie.
TEST_F(PlayerTest, TheWindowShowsWholePicturesItsHostDrew) {
    putInStorage(kLesson, test::sampleMovie("olum/f2/o_f2_a1.mmv"));
    open(kLesson);
    auto* hosted = dynamic_cast<platform::qt::HostedMovieDisplay*>(session().loader.get());
    ASSERT_TRUE(hosted);
    QQuickWindow* window = app.stage().window();
    const double ratio = window->effectiveDevicePixelRatio();
    const auto sameRows = [](const QImage& a, const QImage& b, int rows) {
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < a.width(); ++x)
                if ((a.pixel(x, y) | 0xff000000) != (b.pixel(x, y) | 0xff000000))
                    return false;
        return true;
    };
    ASSERT_TRUE(hosted->view()->picture());
    QImage before = hosted->view()->picture()->copy();
    int pictures = 0;
    for (int update = 0; update < 40; ++update) {
        app.displayUpdates(1);
        app.processEvents();
        const auto* picture = hosted->view()->picture();
        ASSERT_TRUE(picture);
        const QImage drawn = picture->copy();
        const QPoint at = (hosted->view()->mapToScene(QPointF()) * ratio).toPoint();
        const QQuickItem* panel =
            platform::qt::QtStage::findNamed(window->contentItem(), "panel_mc");
        ASSERT_TRUE(panel);
        const int rows = static_cast<int>(panel->mapToScene(QPointF()).y() * ratio) - at.y();
        ASSERT_GT(rows, drawn.height() / 2);
        // What the window holds now, as its screen shows it.
        const QImage shown = window->screen()
                                 ->grabWindow(window->winId())
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                                 .copy(QRect(at, drawn.size()));
        ASSERT_EQ(shown.size(), drawn.size());
        const bool whole =
            sameRows(shown, drawn, rows) || (!before.isNull() && sameRows(shown, before, rows));
        ASSERT_TRUE(whole) << "update " << update << ", frame " << session().loader->currentFrame();
        pictures += before != drawn ? 1 : 0;
        before = drawn;
    }
    EXPECT_GT(pictures, 10);
}

// A movie's rich text naming a picture outside the movie shows nothing of it: the movie's host
// reads no file but its own movie (where Landlock is available).
TEST_F(PlayerTest, ARichTextPictureFromOutsideTheMovieIsNotShown) {
    const std::string outside = app.storagePath("outside.png");
    const std::string red = test::pngPicture(200, 200, Qt::red);
    ASSERT_TRUE(platform::Files::write(outside, platform::Bytes(red.begin(), red.end())));
    const auto redShown = [this] {
        auto* hosted = dynamic_cast<platform::qt::HostedMovieDisplay*>(session().loader.get());
        const auto* picture = hosted ? hosted->view()->picture() : nullptr;
        if (!picture)
            return -1;
        int n = 0;
        const QImage& image = *picture;
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                n += image.pixel(x, y) == qRgb(255, 0, 0);
        return n;
    };
    const auto play = [this](const std::string& body) {
        // Each movie as its lesson brought it: the lesson's manifest is made again from it.
        std::filesystem::remove(app.storagePath("orvane/miraty/olum/f2/manifest.sha256"));
        putInStorage(kLesson, test::movieBundle({{"main.qml", test::movieQml(48, 24, body)}}));
        open(kLesson);
        app.displayUpdates(10);
    };
    play("Rectangle { width: 200; height: 200; color: \"red\" }");
    ASSERT_GT(redShown(), 0) << "the movie's own red is seen";
    app.backKey();
    app.displayUpdates(1);
    play("Text { textFormat: Text.RichText; text: \"<img src=\\\"file://" + outside + "\\\">\" }");
    ASSERT_TRUE(session().loader->loaded());
    if (app.tracedPrefix("movie host walls: Landlock"))
        GTEST_SKIP() << "Landlock is not available in this environment (under an emulator no "
                        "Landlock call reaches the kernel): the host may read other files";
    EXPECT_EQ(redShown(), 0);
}

// Only the movie the player shows scores: an encouragement that calls evaluate adds nothing.
TEST_F(PlayerTest, EvaluateCountsOnlyFromTheShownMovie) {
    const auto calling = test::movieBundle(
        {{"main.qml", test::movieQml(48, 24,
                                     "onCurrentFrameChanged: if (currentFrame === 2) "
                                     "host.evaluate(0, 99, 99, 100, 100, 101, 101, 102)")}});
    for (int n = 1; n <= 19; ++n)
        putInStorage("orvane/miraty/tashvigh/t" + std::to_string(n) + ".mmv", calling);
    putInStorage(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
    open(kExercise, "o_f2_i1", false);
    app.advance(1000);
    ASSERT_TRUE(answerExercise());
    app.displayUpdates(10);
    ASSERT_TRUE(session().loadert && session().loadert->loaded()) << "the encouragement plays";
    EXPECT_EQ(storedScores(dbPath(), "o_f2_i1"), std::vector<std::string>{"4"});
    EXPECT_TRUE(app.tracedPrefix("evaluate ignored")) << "with a diagnostic line";
    app.advance(5000);
    EXPECT_EQ(app.label(), "p5_2");
    EXPECT_EQ(storedScores(dbPath(), "o_f2_i1").size(), 1u);
}

// A broken working copy found at start-up is set aside and a fresh one made: the pupil reaches
// the main menu as on a first run, and the next star is earned, shown and stored.
TEST(BrokenDatabase, IsSetAsideAtStartUpAndTheNextStarIsStored) {
    for (const std::string& kind : test::brokenDatabaseKinds()) {
        SCOPED_TRACE(kind);
        const std::string storage = test::makeTemporaryDir("miraty-broken-db");
        const std::string db = storage + "/db/brimo.idf";
        test::putBrokenDatabase(kind, db);
        {
            test::AppFixture::Options options;
            options.storageDir = storage;
            test::AppFixture app(options);
            ASSERT_TRUE(app.runUntilLabel("maina"));
            EXPECT_TRUE(app.tracedPrefix("The database was set aside as brimo.idf.broken-"));
            EXPECT_FALSE(app.traced("An error occured while executing the statement."));
            ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
            app.app().mainMenu().takeDownCarousel();
            app.app().navigation().tarnsationfxto("p5_2");
            app.putLessonMovie(kExercise, test::sampleMovie("olum/f2/o_f2_i1.mmv"));
            app.app().player().openLessonMovie(kExercise, "o_f2_i1", false);
            app.displayUpdates(2);
            ASSERT_TRUE(app.session().loader->loaded());
            app.advance(2500);
            bool answered = false;
            for (int n = 1; n <= 6 && !answered; ++n) {
                app.tap("answer_" + std::to_string(n));
                app.displayUpdates(1);
                answered = app.session().loadert->onScreen();
            }
            ASSERT_TRUE(answered);
            app.advance(5000);
            EXPECT_EQ(app.label(), "p5_2");
            EXPECT_EQ(app.app().database().score("o_f2_i1"), "4");
            EXPECT_FALSE(app.traced("An error occured while executing the statement."));
        }
        EXPECT_EQ(storedScores(db, "o_f2_i1"), std::vector<std::string>{"4"});
        int setAside = 0;
        for (const auto& entry : std::filesystem::directory_iterator(storage + "/db"))
            setAside += entry.path().filename().string().rfind("brimo.idf.broken-", 0) == 0;
        EXPECT_EQ(setAside, 1);
        std::filesystem::remove_all(storage);
    }
}

// An installed lesson damaged the ways storage and cleaner apps damage it, seen through the real
// hub and player: damage the hub can see from the sizes brings the download marker back at once;
// same-size damage is found when the movie is opened (the player stays on "loader" as for a
// movie found nowhere, and tells the pupil at once to download it again) and the marker is back
// on the hub after; a lesson whose manifest is gone is damaged like one whose files are; either
// way the lesson folder is
// taken back and a tap on the marker downloads the lesson again, which then plays. A stray file
// beside the lesson's own changes nothing.
TEST(DamagedLesson, IsTakenBackAndDownloadedAgainFromItsHub) {
    enum class Found { Never, ByTheHub, ByThePlayer };
    struct Case {
        const char* what;
        std::function<void(const std::string& movie)> damage;
        Found found;
    };
    const std::vector<Case> cases = {
        {"truncated",
         [](const std::string& m) {
             std::filesystem::resize_file(m, std::filesystem::file_size(m) / 2);
         },
         Found::ByTheHub},
        {"empty", [](const std::string& m) { std::filesystem::resize_file(m, 0); },
         Found::ByTheHub},
        {"random bytes of the same size",
         [](const std::string& m) {
             platform::Bytes bytes(std::filesystem::file_size(m));
             unsigned state = 7;
             for (auto& b : bytes)
                 b = static_cast<std::uint8_t>((state = state * 1103515245u + 12345u) >> 16);
             ASSERT_TRUE(platform::Files::write(m, bytes));
         },
         Found::ByThePlayer},
        {"missing", [](const std::string& m) { std::filesystem::remove(m); }, Found::ByTheHub},
        {"a folder in its place",
         [](const std::string& m) {
             std::filesystem::remove(m);
             std::filesystem::create_directories(m + "/x");
         },
         Found::ByTheHub},
        {"an extra stray file",
         [](const std::string& m) {
             ASSERT_TRUE(platform::Files::write(
                 std::filesystem::path(m).parent_path() / "stray.txt", platform::Bytes{'x'}));
         },
         Found::Never},
        // No manifest vouches for files that were never checked against the pack's digest.
        {"its manifest deleted",
         [](const std::string& m) {
             std::filesystem::remove(std::filesystem::path(m).parent_path() / "manifest.sha256");
         },
         Found::ByTheHub},
        {"its manifest deleted and the movie truncated",
         [](const std::string& m) {
             std::filesystem::remove(std::filesystem::path(m).parent_path() / "manifest.sha256");
             std::filesystem::resize_file(m, std::filesystem::file_size(m) / 2);
         },
         Found::ByTheHub},
    };
    test::AppFixture app;
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    const auto visible = [&](const std::string& name) {
        auto item = app.stage().item(name);
        return item && item->visible();
    };
    const std::string folder = app.storagePath("orvane/miraty/olum/f2");
    const auto download = [&] {
        ASSERT_TRUE(visible("dl_512"));
        ASSERT_TRUE(app.tap("dl_512"));
        ASSERT_TRUE(app.waitUntil([&] {
            return !visible("dl_512") && !visible("prog_512") &&
                   app.app().downloads().running() == 0;
        }));
        EXPECT_TRUE(std::filesystem::exists(folder + "/manifest.sha256"));
    };
    // Opens the exercise from the hub; whether its movie plays. told: whether the player said
    // at once (before any time passed) that the movie must be downloaded again.
    bool told = false;
    const auto playExercise = [&] {
        EXPECT_TRUE(app.tap("o_f2"));
        EXPECT_EQ(app.label(), "p5_2");
        EXPECT_TRUE(app.tap("o_f2_i1"));
        EXPECT_EQ(app.label(), "loader");
        auto text = app.stage().item("msg_box.msg_txt");
        told = visible("msg_box") && text && text->text() == lessons::kMovieDamagedMessage;
        const bool plays = app.waitUntil([&] { return app.session().loader->loaded(); }, 3000);
        app.backKey();
        app.displayUpdates(1);
        EXPECT_EQ(app.label(), "p5_2") << "back works either way";
        EXPECT_TRUE(app.show("PLANET5"));
        return plays;
    };
    ASSERT_TRUE(app.show("PLANET5"));
    download();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(app.show("maina"));
        c.damage(folder + "/o_f2_i1.mmv");
        ASSERT_TRUE(app.show("PLANET5"));
        if (c.found == Found::ByTheHub) {
            EXPECT_TRUE(visible("dl_512")) << "the hub offers the download again";
            EXPECT_FALSE(std::filesystem::exists(folder)) << "taken back";
            EXPECT_TRUE(app.tap("o_f2"));
            EXPECT_EQ(app.label(), "PLANET5") << "the lesson button does nothing";
        } else {
            EXPECT_FALSE(visible("dl_512"));
            EXPECT_EQ(playExercise(), c.found == Found::Never);
            EXPECT_EQ(told, c.found == Found::ByThePlayer) << "the pupil is told at once";
            EXPECT_EQ(visible("dl_512"), c.found == Found::ByThePlayer);
            EXPECT_EQ(std::filesystem::exists(folder), c.found == Found::Never);
        }
        if (c.found != Found::Never)
            download();
        EXPECT_TRUE(playExercise()) << "the lesson plays again";
    }
}

}  // namespace
}  // namespace miraty
