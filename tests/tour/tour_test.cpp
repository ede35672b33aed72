// A tour of the whole app as a learner takes it, against loopback servers with the sample
// content: start-up, the shared packs arriving, the carousel to science, a lesson pack
// download, a lesson movie, an exercise answered in its movie, the stars on the lesson page,
// the science report page and sending the report card.
//
// Every screen passed (and a few moments in between) is saved as a PNG into the folder named
// by MIRATY_TOUR_DIR (a temporary folder, removed afterwards, when it is not set).
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/qt/movie_displays/hosted_movie_display.h"
#include "platform/qt/movie_displays/hosted_movie_view.h"
#include "platform/qt/movie_host/shared_frame.h"
#include "shell/shared_packs.h"
#include "support/app_fixture.h"

namespace miraty::test {
namespace {

using std::chrono::milliseconds;
namespace fs = std::filesystem;

const std::string kTashvighAddress = "/kalvenor/miraty/tashvigh.zip";
const std::string kLessonAddress = "/kalvenor/miraty/olum/f2.zip";

// Numbered screenshots of the window in one folder.
class Album {
  public:
    Album() {
        if (const char* env = std::getenv("MIRATY_TOUR_DIR"); env && *env) {
            dir_ = env;
        } else {
            dir_ = makeTemporaryDir("miraty-tour");
            temporary_ = true;
        }
        std::error_code ec;
        fs::create_directories(dir_, ec);
        // Pictures of an earlier tour would mix with this one's numbering.
        for (const auto& entry : fs::directory_iterator(dir_, ec)) {
            if (entry.path().extension() == ".png")
                fs::remove(entry.path(), ec);
        }
    }
    ~Album() {
        if (temporary_) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }
    Album(const Album&) = delete;
    Album& operator=(const Album&) = delete;

    void shoot(platform::qt::QtStage& stage, const std::string& name) {
        std::ostringstream file;
        file << dir_ << "/" << std::setw(2) << std::setfill('0') << ++count_ << "-" << name
             << ".png";
        const QImage image = stage.window()->grabWindow();
        EXPECT_FALSE(image.isNull()) << name;
        EXPECT_TRUE(image.save(QString::fromStdString(file.str()))) << file.str();
        saved_.push_back(file.str());
    }
    const std::string& dir() const { return dir_; }
    const std::vector<std::string>& saved() const { return saved_; }

  private:
    std::string dir_;
    bool temporary_ = false;
    int count_ = 0;
    std::vector<std::string> saved_;
};

class Tour : public ::testing::Test {
  protected:
    bool visible(const std::string& name) {
        auto item = app_.stage().item(name);
        return item && item->visible();
    }
    int state(const std::string& name) {
        auto item = app_.stage().item(name);
        return item ? item->state() : -1;
    }
    std::string text(const std::string& name) {
        auto item = app_.stage().item(name);
        return item ? item->text() : std::string();
    }
    // The `progress` (0..1) of a progress bar on screen, -1 when there is none.
    double progress(const std::string& name) {
        auto* screen = app_.stage().currentScreen();
        QQuickItem* bar = screen ? platform::qt::QtStage::findNamed(screen, name) : nullptr;
        return bar ? bar->property("progress").toDouble() : -1;
    }
    void shoot(const std::string& name) { album_.shoot(app_.stage(), name); }
    // A few display updates so that what just changed is drawn, then a picture.
    void settleAndShoot(const std::string& name, int updates = 3) {
        app_.displayUpdates(updates);
        shoot(name);
    }

    platform::qt::HostedMovieDisplay* hostedOf(const platform::MovieDisplayPtr& display) {
        return dynamic_cast<platform::qt::HostedMovieDisplay*>(display.get());
    }
    // Taps an item inside a movie shown by the player, found by name below the movie's root.
    bool tapInMovie(const platform::MovieDisplayPtr& display, const std::string& name) {
        auto* hosted = hostedOf(display);
        const auto centre = hosted ? hosted->centreOf(name) : std::nullopt;
        if (!centre)
            return false;
        // The movie is shown through its view: the tap goes where a finger would.
        const QPointF at = app_.stage().windowToStage(*centre);
        app_.pressAt(at);
        app_.releaseAt(at);
        return true;
    }
    // The stars an exercise movie shows, counted the way a learner does: along the line through
    // their middles (the row of stars is 170 units down, its stars 100 high), each star one run
    // of its yellow.
    int starsShown(const platform::MovieDisplayPtr& display) {
        auto* hosted = hostedOf(display);
        const auto* picture = hosted ? hosted->view()->picture() : nullptr;
        if (!picture)
            return 0;
        const QImage& image = *picture;
        const int y = static_cast<int>(image.height() * (170.0 + 50.0) / hosted->view()->height());
        const auto yellow = [&](int x) {
            const QColor c = QColor::fromRgba(image.pixel(x, y));
            return c.red() > 200 && c.green() > 170 && c.blue() < 140;
        };
        int runs = 0;
        for (int x = 0; x < image.width(); ++x)
            if (yellow(x) && (x == 0 || !yellow(x - 1)))
                ++runs;
        return runs;
    }
    // The player's way back: the button that is inside the screen.
    std::string backButtonOfPlayer() {
        for (const char* name : {"back", "panel_mc.back"}) {
            const auto centre = app_.centreOf(name);
            if (centre && centre->y() > 0 && centre->y() < app_.stage().height())
                return name;
        }
        return "back";
    }
    // The slot marked on a report row clip: "a".."d", or "" for none.
    std::string markedSlot(const std::string& rowClip) {
        std::string marked;
        for (const char* slot : {"a", "b", "c", "d"}) {
            if (state(rowClip + "." + slot) == 2)
                marked += slot;
        }
        return marked;
    }
    // Position (from 0) of a report value in the uploaded list.
    int uploadIndex(const std::string& value) {
        int index = 0;
        for (const catalogue::ReportSubject& subject : app_.app().catalogue().reportSubjects()) {
            for (const catalogue::ReportRow& row : subject.rows) {
                if (row.value == value)
                    return index;
                ++index;
            }
        }
        return -1;
    }

    Album album_;
    AppFixture app_;
};

TEST_F(Tour, ALearnerDownloadsALessonAnswersAnExerciseAndSendsTheReportCard) {
    // The shared encouragement pack comes slowly, so the box and its bar can be seen.
    app_.servers()->slowPath(kTashvighAddress, milliseconds(0), milliseconds(40));

    // --- start-up: the splash with its percentage, then the main menu ---
    ASSERT_TRUE(app_.waitUntil([&] {
        app_.start();
        return text("loader_txt").ends_with("٪");
    }));
    EXPECT_EQ(text("loader_txt"), "۱۰۰٪") << "every screen file is read at once";
    shoot("splash");
    ASSERT_TRUE(app_.runUntilLabel("maina"));
    EXPECT_FALSE(visible("loader_txt")) << "the splash is gone from the main menu";

    // --- the shared packs arrive: the box shows while they come, then the gate opens ---
    ASSERT_TRUE(
        app_.waitUntil([&] { return visible("content") && progress("content_prog") > 0.3; }));
    EXPECT_EQ(text("content_txt"), shell::kContentRunningText);
    shoot("maina-box-running");
    ASSERT_TRUE(app_.waitUntil([&] { return app_.gateOpen(); }, 60000));
    EXPECT_TRUE(app_.storageHas("orvane/miraty/tashvigh/t1.mmv"));
    EXPECT_FALSE(fs::is_empty(app_.storagePath("orvane/miraty/tizer")));
    EXPECT_FALSE(visible("content"));
    settleAndShoot("maina");

    // --- the carousel to science (planet 5) and into its hub ---
    for (int i = 0; i < 4; ++i) {
        app_.swipe(-1);
        app_.displayUpdates(10);
    }
    EXPECT_EQ(app_.carousel().index, 4);
    app_.displayUpdates(120);  // the easing settles on planet 5
    settleAndShoot("maina-science");
    const QPointF middle(app_.stage().width() / 2, app_.stage().height() / 2);
    app_.pressAt(middle);
    app_.releaseAt(middle);
    ASSERT_EQ(app_.label(), "PLANET5");
    settleAndShoot("hub-science");

    // --- the lesson pack download ---
    ASSERT_TRUE(visible("dl_512")) << "lesson 2 of science is not downloaded yet";
    app_.servers()->slowPath(kLessonAddress, milliseconds(0), milliseconds(60));
    ASSERT_TRUE(app_.tap("dl_512"));
    // The server is probed first; then the progress marker takes the download marker's place.
    ASSERT_TRUE(app_.waitUntil([&] { return visible("prog_512"); }));
    EXPECT_FALSE(visible("dl_512"));
    ASSERT_TRUE(app_.waitUntil([&] {
        const double p = progress("prog_512.prog");
        return p > 0.3 && p < 0.95;
    }));
    shoot("hub-download-running");
    ASSERT_TRUE(app_.waitUntil([&] { return !visible("prog_512"); }, 60000));
    EXPECT_FALSE(visible("dl_512"));
    EXPECT_TRUE(fs::is_directory(app_.storagePath("orvane/miraty/olum/f2")));
    settleAndShoot("hub-downloaded");

    // --- the lesson page and its lesson movie ---
    ASSERT_TRUE(app_.tap("o_f2"));
    ASSERT_EQ(app_.label(), "p5_2");
    const int starsBefore = state("o_f2_s1");
    settleAndShoot("lesson-page");

    ASSERT_TRUE(app_.tap("o_f2_a1"));
    ASSERT_EQ(app_.label(), "loader");
    auto& player = app_.session().loader;
    ASSERT_TRUE(player);
    ASSERT_TRUE(app_.waitUntil([&] { return player->loaded(); }));
    app_.settle();  // a person's next tap comes a moment after the screen
    app_.displayUpdates(90);
    const int playedTo = player->currentFrame();
    EXPECT_GT(playedTo, 1) << "the lesson movie plays";
    shoot("player");
    ASSERT_TRUE(app_.tap("panel_mc.ps_bt"));
    app_.displayUpdates(30);
    EXPECT_EQ(player->currentFrame(), playedTo) << "paused";
    ASSERT_TRUE(app_.tap("panel_mc.ply_bt"));
    app_.displayUpdates(30);
    EXPECT_GT(player->currentFrame(), playedTo) << "playing again";
    ASSERT_TRUE(app_.tap(backButtonOfPlayer()));
    ASSERT_EQ(app_.label(), "p5_2");

    // --- the exercise, answered inside its movie ---
    ASSERT_TRUE(app_.tap("o_f2_i1"));
    ASSERT_EQ(app_.label(), "loader");
    ASSERT_TRUE(app_.waitUntil([&] { return player->loaded(); }));
    app_.advance(1500);  // the stars come in, then the movie waits for the answer
    const int count = starsShown(player);
    ASSERT_GT(count, 0);
    settleAndShoot("exercise");
    ASSERT_TRUE(tapInMovie(player, "answer_" + std::to_string(count)));
    auto& encouragement = app_.session().loadert;
    ASSERT_TRUE(encouragement);
    ASSERT_TRUE(app_.waitUntil([&] { return encouragement->loaded(); }));
    EXPECT_TRUE(encouragement->onScreen());
    app_.advance(1000);
    shoot("encouragement");
    app_.advance(4000);
    ASSERT_EQ(app_.label(), "p5_2") << "the player returns to the page after the encouragement";
    const int starsAfter = state("o_f2_s1");
    EXPECT_GE(starsAfter, 2);
    EXPECT_LE(starsAfter, 5);
    EXPECT_NE(starsAfter, starsBefore);
    settleAndShoot("lesson-page-stars");

    // --- back to the main menu ---
    ASSERT_TRUE(app_.tap("back"));
    ASSERT_EQ(app_.label(), "PLANET5");
    ASSERT_TRUE(app_.tap("back"));
    ASSERT_EQ(app_.label(), "maina");
    app_.displayUpdates(120);
    settleAndShoot("maina-again");

    // --- the report card, its science page and sending it ---
    ASSERT_TRUE(app_.tap("karnameh"));
    ASSERT_EQ(app_.label(), "karnameh");
    settleAndShoot("report-card");
    ASSERT_TRUE(app_.tap("k_olum_bt"));
    ASSERT_EQ(app_.label(), "k_olum");
    const std::string slot = markedSlot("k_o_f2m");
    ASSERT_EQ(slot.size(), 1u) << "one grade slot of science lesson 2 is marked";
    settleAndShoot("report-science");
    app_.backKey();
    ASSERT_EQ(app_.label(), "karnameh");

    ASSERT_TRUE(app_.tap("sendscore_bt"));
    ASSERT_TRUE(app_.waitUntil([&] { return visible("sendcomp") || visible("errorsend"); }));
    EXPECT_TRUE(visible("sendcomp"));
    EXPECT_FALSE(visible("errorsend"));
    settleAndShoot("report-card-sent");
    const auto reports = app_.servers()->reports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].id1, "null");
    EXPECT_EQ(reports[0].grade1, "miraty");
    const auto values = reportValues(reports[0].kar1);
    const int index = uploadIndex("k_o_f2");
    ASSERT_GE(index, 0);
    ASSERT_LT(index, static_cast<int>(values.size()));
    // Slots a..d stand for 4..1.
    EXPECT_EQ(values[index], std::to_string(4 - (slot[0] - 'a')));

    std::cout << "[tour] " << album_.saved().size() << " screenshots in " << album_.dir() << "\n";
}

}  // namespace
}  // namespace miraty::test
