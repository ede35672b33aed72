// The report card in the whole app: values computed from stored scores, the marked grade
// slots on the five report pages, the list drag, and what the report server receives.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "support/app_fixture.h"
#include "support/sql_files.h"

namespace miraty::test {
namespace {

// Drives the running app through taps, drags and wheel turns, then checks what the stage shows and
// what the fake report server received. A test calls start() first, which waits for the main menu,
// and usually enterReportCard() next, since the page buttons and the upload button are tapped from
// "karnameh". Scores go straight into the database through store() and reach the pages and the
// upload once the report button has reloaded them. markedSlots() and send() then read the two
// results, the marks on the five pages and the uploaded list, so a test can compare both with the
// same expected values.
constexpr int kValues = 71;
const std::vector<std::string> kPages = {"k_ejtemai", "k_dikte", "k_farsi", "k_olum", "k_riazi"};

class ReportCard : public ::testing::Test {
  protected:
    // gateOpen false: the teaser pack is missing and its download is held.
    void start(bool gateOpen = true) {
        app_.putInstalled("orvane/miraty/tashvigh");
        if (gateOpen) {
            app_.putInstalled("orvane/miraty/tizer");
        } else {
            // The held download keeps the gate closed for as long as the test needs; the test that
            // uses it releases the path at its end.
            app_.servers()->holdPath("/kalvenor/miraty/tizer.zip");
        }
        ASSERT_TRUE(app_.runUntilLabel("maina"));
        ASSERT_EQ(app_.gateOpen(), gateOpen);
    }
    void enterReportCard() {
        ASSERT_TRUE(app_.tap("karnameh"));
        ASSERT_EQ(app_.label(), "karnameh");
    }
    bool visible(const std::string& name) {
        auto item = app_.stage().item(name);
        return item && item->visible();
    }
    // Slot marked on a row clip of the report page shown: "a".."d", or "" for none.
    std::string markedSlot(const std::string& rowClip) {
        // Marks are appended, not returned at the first hit, so two marked slots on one row give
        // "ab", which equals no expected slot and fails the comparison.
        std::string marked;
        for (const char* slot : {"a", "b", "c", "d"}) {
            auto item = app_.stage().item(rowClip + "." + slot);
            EXPECT_TRUE(item) << rowClip << "." << slot;
            // State 2 is the marked look of a slot; a slot in another state counts as unmarked.
            if (item && item->state() == 2)
                marked += slot;
        }
        return marked;
    }
    // Opens every report page from "karnameh" and collects the marked slot of every row.
    std::map<std::string, std::string> markedSlots() {
        // Must be called on "karnameh" and ends there, because every page is left with the back
        // key before the next is opened. Results are keyed by value name, so two rows sharing a
        // name would collapse into one entry and show up in the map's size.
        std::map<std::string, std::string> out;
        for (const catalogue::ReportSubject& subject : app_.app().catalogue().reportSubjects()) {
            // EXPECT, not ASSERT: a fatal assertion does a plain return, which does not compile in
            // a function that returns a value.
            EXPECT_TRUE(app_.tap(subject.page + "_bt")) << subject.page;
            EXPECT_EQ(app_.label(), subject.page);
            for (const catalogue::ReportRow& row : subject.rows) {
                out[row.value] = markedSlot(row.rowClip);
            }
            app_.backKey();
            EXPECT_EQ(app_.label(), "karnameh");
        }
        return out;
    }
    // Presses the upload button once and returns the newest report. The wait ends as soon as
    // either marker is visible, so it relies on none being left over from an earlier press; the
    // tests here call it once, after entering the page.
    ReceivedReport send() {
        const std::size_t before = app_.servers()->reports().size();
        EXPECT_TRUE(app_.tap("sendscore_bt"));
        EXPECT_TRUE(app_.waitUntil([&] { return visible("sendcomp") || visible("errorsend"); }));
        auto reports = app_.servers()->reports();
        EXPECT_EQ(reports.size(), before + 1);
        // Calling back() on an empty vector is undefined, so a lost upload yields an empty report
        // and the caller's checks fail normally.
        return reports.empty() ? ReceivedReport{} : reports.back();
    }
    // Writes to the database only. The scores the app has already loaded do not change until it
    // reloads them, which the closed-gate test shows by reading nullopt right after a store.
    void store(const std::string& testId, const std::string& score) {
        app_.app().database().WriteScore(testId, score);
    }

    // GoogleTest builds a new fixture object for each test, so each one gets its own AppFixture.
    AppFixture app_;
};

TEST_F(ReportCard, NoScoresGiveZerosAndNoMarks) {
    start();
    enterReportCard();
    for (const auto& [value, slot] : markedSlots())
        EXPECT_EQ(slot, "") << value;
    const ReceivedReport report = send();
    // With no user in the database the id goes out as the text "null", not as an empty field.
    EXPECT_EQ(report.id1, "null");
    EXPECT_EQ(report.grade1, "miraty");
    // Values without a score are sent as 0 and not left out, so a value's place in the list stays
    // fixed. There is no comma after the last one.
    EXPECT_EQ(report.kar1,
              std::string("0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                          "0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,"
                          "0,0,0,0,0,0,0"));
    EXPECT_TRUE(visible("sendcomp"));
    EXPECT_FALSE(visible("errorsend"));
}

struct Graded {
    // A vector of pairs, not a map, because one case writes the same test id twice and the order
    // decides which score counts.
    std::vector<std::pair<const char*, const char*>> scores;  // test id, score, in write order
    const char* value;
    int position;  // in the uploaded list, from 1
    int expected;
    const char* slot;
};

// All cases are stored in one database and checked in one pass. They can share it because no two
// cases use the same lesson.
TEST_F(ReportCard, LessonValuesAreTruncatedMeansOfTheListedExercises) {
    // Scores 4, 3, 2, 1 mark slots a, b, c, d, and 0 marks none. k_d_f1 has 2 and 4, so (2 + 4) /
    // 2 = 3. k_d_f17 has a single 4 but expects 2: an exercise without a score still counts in the
    // divisor, 4 / 2. k_d_f3 rewrites its first exercise from 1 to 4, so the later write wins and
    // (4 + 4) / 2 = 4. k_r_f1 has one 4 among more than four exercises, which truncates to 0. The
    // scores "7" and "x" also end as 0 without a mark.
    const std::vector<Graded> cases = {
        {{{"ej_f1_i1", "3"}}, "k_ej_f1", 1, 3, "b"},
        {{{"ej_f22_i1", "1"}}, "k_ej_f22", 22, 1, "d"},
        {{{"d_f1_i1", "2"}, {"d_f1_i2", "4"}}, "k_d_f1", 23, 3, "b"},
        {{{"d_f17_i1", "4"}}, "k_d_f17", 37, 2, "c"},
        {{{"d_f3_i1", "1"}, {"d_f3_i1", "4"}, {"d_f3_i2", "4"}}, "k_d_f3", 25, 4, "a"},
        {{{"ns_f1_i1", "7"}}, "k_ns_f1", 38, 0, ""},
        {{{"ns_f2_i1", "x"}}, "k_ns_f2", 39, 0, ""},
        {{{"ns_f8_i1", "3"}}, "k_ns_f8", 44, 3, "b"},
        {{{"ns_f17_i1", "2"}}, "k_ns_f17", 52, 2, "c"},
        {{{"o_f2_i1", "4"}, {"o_f2_az1", "4"}, {"o_f2_az2", "4"}, {"o_f2_az3", "4"}},
         "k_o_f2",
         54,
         1,
         "d"},
        {{{"o_f3_i1", "4"}, {"o_f3_i2", "4"}, {"o_f3_i3", "4"}, {"o_f3_i4", "4"}},
         "k_o_f3",
         55,
         4,
         "a"},
        {{{"o_f6_i1", "4"}, {"o_f6_i2", "4"}}, "k_o_f6", 58, 2, "c"},
        {{{"r_f1_i1", "4"}}, "k_r_f1", 65, 0, ""},
        {{{"r_f7_i1", "3"},
          {"r_f7_i2", "3"},
          {"r_f7_i3", "3"},
          {"r_f7_i4", "3"},
          {"r_f7_i5", "3"},
          {"r_f7_i6", "3"},
          {"r_f7_i7", "3"},
          {"r_f7_i8", "3"},
          {"r_f7_i9", "3"},
          {"r_f7_i10", "3"}},
         "k_r_f7",
         71,
         3,
         "b"},
    };
    start();
    // Written after the main menu loaded the scores: the report button reloads them.
    for (const Graded& c : cases) {
        for (const auto& [testId, score] : c.scores)
            store(testId, score);
    }
    enterReportCard();

    // Read before sending: markedSlots() comes back to "karnameh", where the upload button is.
    const std::map<std::string, std::string> marks = markedSlots();
    const std::vector<std::string> values = reportValues(send().kar1);
    ASSERT_EQ(values.size(), static_cast<std::size_t>(kValues));
    // Starts with 0 everywhere, so comparing whole lists also catches a value that lands at the
    // wrong position or a lesson that picks up another's score.
    std::vector<std::string> expected(kValues, "0");
    std::map<std::string, std::string> expectedMarks;
    for (const Graded& c : cases) {
        // Positions count from 1 and the vector from 0: k_r_f7 at position 71 is index 70.
        expected[c.position - 1] = std::to_string(c.expected);
        expectedMarks[c.value] = c.slot;
    }
    EXPECT_EQ(values, expected);
    for (const auto& [value, slot] : marks) {
        auto it = expectedMarks.find(value);
        // Rows outside the cases must have no mark at all.
        EXPECT_EQ(slot, it == expectedMarks.end() ? "" : it->second) << value;
    }
    // Fewer entries would mean that a row is absent from the pages or that two rows share a value
    // name.
    EXPECT_EQ(marks.size(), static_cast<std::size_t>(kValues));
}

TEST_F(ReportCard, ClosedGateComputesButStaysOnTheMainMenu) {
    start(/*gateOpen=*/false);
    store("ej_f1_i1", "3");
    // Shows that the loaded scores are still the old ones, so the "3" read after the tap can only
    // come from a reload.
    ASSERT_EQ(app_.app().database().score("ej_f1_i1"), std::nullopt);
    ASSERT_TRUE(app_.tap("karnameh"));
    EXPECT_EQ(app_.app().database().score("ej_f1_i1"), "3") << "the scores were reloaded";
    // Gives a page change that comes a few updates late the chance to show itself before the label
    // is checked.
    app_.displayUpdates(3);
    EXPECT_EQ(app_.label(), "maina");
    EXPECT_TRUE(app_.centreOf("PLANET1")) << "the carousel stays up";
    app_.servers()->releasePath("/kalvenor/miraty/tizer.zip");
}

TEST_F(ReportCard, ListsDragUpByTheirRangeAndNeverDown) {
    // The range is how far a list may move up from its placed position; 0 means the list does not
    // move. The drags below cover 2500 up and 3000 down, more than the largest range of 1300, so
    // each list is pushed against both ends.
    const std::vector<std::pair<std::string, double>> ranges = {
        {"k_olum", 300}, {"k_farsi", 300}, {"k_dikte", 1300}, {"k_ejtemai", 600}, {"k_riazi", 0}};
    start();
    enterReportCard();
    for (const auto& [page, range] : ranges) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(app_.tap(page + "_bt"));
        // Each page has its own "kar", so the item is looked up again after every page change.
        auto kar = app_.stage().item("kar");
        ASSERT_TRUE(kar);
        const double x0 = kar->x(), y0 = kar->y();
        // in the list's window below the header, which the list fills wherever it is
        const QPointF grip(200, 260);
        // Pulled far up: stops at the range.
        app_.pressAt(grip);
        app_.moveTo(grip + QPointF(0, -100));
        // The sideways part of 80 is there to show that x does not follow the finger.
        app_.moveTo(grip + QPointF(-80, -2500));
        app_.releaseAt(grip + QPointF(-80, -2500));
        EXPECT_DOUBLE_EQ(kar->x(), x0);
        EXPECT_DOUBLE_EQ(kar->y(), y0 - range);
        // Pushed far down: back at the placed position at most.
        const QPointF again(200, 260);
        app_.pressAt(again);
        app_.moveTo(again + QPointF(0, 100));
        app_.moveTo(again + QPointF(0, 3000));
        app_.releaseAt(again + QPointF(0, 3000));
        EXPECT_DOUBLE_EQ(kar->y(), y0);
        app_.backKey();
        ASSERT_EQ(app_.label(), "karnameh");
    }
}

TEST_F(ReportCard, EveryReportPageGoesBackByTouch) {
    start();
    // Repeats the way back with touch as the input kind, through both levels: report page to
    // "karnameh", then to the main menu.
    app_.setInputKind(InputKind::Touch);
    enterReportCard();
    for (const std::string& page : kPages) {
        SCOPED_TRACE(page);
        ASSERT_TRUE(app_.tap(page + "_bt"));
        ASSERT_EQ(app_.label(), page);
        ASSERT_TRUE(app_.tap("back"));
        EXPECT_EQ(app_.label(), "karnameh");
    }
    ASSERT_TRUE(app_.tap("back"));
    EXPECT_EQ(app_.label(), "maina");
}

TEST_F(ReportCard, ListsScrollWithTheWheelWithinTheirRange) {
    start();
    enterReportCard();
    ASSERT_TRUE(app_.tap("k_dikte_bt"));
    auto kar = app_.stage().item("kar");
    ASSERT_TRUE(kar);
    const double y0 = kar->y();
    const QPointF over(640, 500);
    app_.wheel(over, -1);  // towards the user: further down the list
    // One notch moves the list 60 units: 1 notch gives 60, 3 more give 240, and one back gives
    // 180.
    EXPECT_DOUBLE_EQ(kar->y(), y0 - 60);
    app_.wheel(over, -3);
    EXPECT_DOUBLE_EQ(kar->y(), y0 - 240);
    app_.wheel(over, 1);
    EXPECT_DOUBLE_EQ(kar->y(), y0 - 180);
    // Ten notches would be 600 units with only 180 left to go back, so the list must stop at its
    // placed position.
    app_.wheel(over, 10);
    EXPECT_DOUBLE_EQ(kar->y(), y0) << "never below its placed position";
    app_.wheel(over, -100);
    EXPECT_DOUBLE_EQ(kar->y(), y0 - 1300) << "never beyond its range";
    EXPECT_DOUBLE_EQ(kar->x(), 40);
    app_.wheel(QPointF(640, 150), 5);
    EXPECT_DOUBLE_EQ(kar->y(), y0 - 1300) << "the wheel over the header moves nothing";
    ASSERT_TRUE(app_.tap("back"));
    // The list that does not scroll stays put.
    ASSERT_TRUE(app_.tap("k_riazi_bt"));
    auto fixed = app_.stage().item("kar");
    ASSERT_TRUE(fixed);
    const double placed = fixed->y();
    app_.wheel(over, -3);
    EXPECT_DOUBLE_EQ(fixed->y(), placed);
}

TEST_F(ReportCard, AFlickGlidesOnSlowingDownAndAPressStopsIt) {
    start();
    app_.setInputKind(InputKind::Touch);
    enterReportCard();
    ASSERT_TRUE(app_.tap("k_dikte_bt"));
    auto kar = app_.stage().item("kar");
    ASSERT_TRUE(kar);
    const double y0 = kar->y();
    // A finger moving up 30 units every 16 ms (about 1900 units a second) lets go.
    auto flick = [&](QPointF from) {
        app_.pressAt(from);
        for (int i = 1; i <= 5; ++i) {
            // Time moves before each step, so the finger has a speed when it lets go: 150 units in
            // 80 ms.
            app_.advance(16);
            app_.moveTo(from + QPointF(0, -30.0 * i));
        }
        app_.releaseAt(from + QPointF(0, -150));
    };
    flick(QPointF(640, 600));
    const double letGo = kar->y();
    // During the drag the list follows the finger one to one; the glide adds to this only after
    // release.
    EXPECT_DOUBLE_EQ(letGo, y0 - 150);
    app_.advance(100);
    // y falls as the list moves up, so the difference is taken from letGo to give a positive
    // distance.
    const double early = letGo - kar->y();
    EXPECT_GT(early, 100) << "glides on after the finger left";
    app_.advance(100);
    // Distance covered in the second 100 ms alone, to compare with the first.
    const double later = letGo - kar->y() - early;
    EXPECT_GT(later, 0);
    EXPECT_LT(later, early) << "slowing down";
    app_.advance(3000);
    const double rest = kar->y();
    EXPECT_LT(rest, letGo - 400);
    EXPECT_GE(rest, y0 - 1300);
    // The count is taken once the list is at rest and must not grow over the next 500 ms, so an
    // idle list costs no display updates.
    const std::int64_t updates = app_.loop().updatesRun();
    app_.advance(500);
    EXPECT_DOUBLE_EQ(kar->y(), rest) << "comes to rest";
    EXPECT_EQ(app_.loop().updatesRun(), updates) << "and the display updates pause again";

    // A press stops a glide where it is.
    app_.wheel(QPointF(640, 500), 100);
    // Back at the top, so the next flick has the full range to glide through and cannot stop
    // merely by reaching the end.
    ASSERT_DOUBLE_EQ(kar->y(), y0);
    flick(QPointF(640, 600));
    app_.advance(50);
    const QPointF hold(640, 500);
    app_.pressNowAt(hold);
    // Read straight after the press, 50 ms into the glide; any later movement would show against
    // it.
    const double held = kar->y();
    app_.advance(300);
    EXPECT_DOUBLE_EQ(kar->y(), held);
    app_.releaseAt(hold);
    app_.advance(300);
    EXPECT_DOUBLE_EQ(kar->y(), held) << "let go at rest: no glide";

    // Flicks never carry the list beyond its range.
    for (int i = 0; i < 6; ++i) {
        // The first flick from the top covered more than 550 units, 150 dragged and over 400
        // gliding, so six are more than enough to reach the end at 1300.
        flick(QPointF(640, 650));
        app_.advance(2000);
    }
    EXPECT_DOUBLE_EQ(kar->y(), y0 - 1300);
    EXPECT_DOUBLE_EQ(kar->x(), 40);
}

TEST_F(ReportCard, UploadCarriesTheLearnerIdOnceAUserIsKnown) {
    start();
    // The row is written to the database file behind the app's back, hence the reopening below.
    // The wrapper stops the test if runSql fails fatally, which would otherwise end only that
    // helper.
    ASSERT_NO_FATAL_FAILURE(runSql(app_.storagePath("db/brimo.idf"),
                                   "INSERT INTO USERS (id, name, banner) VALUES (42, 'x', NULL)"));
    app_.app().navigation().tarnsationfxto("maina");  // reopens the database, reads the learner
    enterReportCard();
    EXPECT_EQ(send().id1, "42");
}

// One continuous sequence in which the order matters, because each step starts with the markers
// the previous one left.
TEST_F(ReportCard, MarkersFollowEachOutcome) {
    start();
    enterReportCard();
    auto* servers = app_.servers();
    const std::string path = "/sendkarnameh.php";
    auto press = [&] { ASSERT_TRUE(app_.tap("sendscore_bt")); };

    // Refused connection.
    servers->setReportUnreachable(true);
    press();
    ASSERT_TRUE(app_.waitUntil([&] { return visible("errorsend"); }));
    EXPECT_FALSE(visible("sendcomp"));
    // Success after failure.
    servers->setReportUnreachable(false);
    press();
    ASSERT_TRUE(app_.waitUntil([&] { return visible("sendcomp"); }));
    // A success hides the error marker, while a failure leaves an earlier success marker visible,
    // as the next step shows.
    EXPECT_FALSE(visible("errorsend"));
    // An HTTP error status after success: both shown.
    servers->failPath(path, 500);
    press();
    ASSERT_TRUE(app_.waitUntil([&] { return visible("errorsend"); }));
    EXPECT_TRUE(visible("sendcomp"));
    // Without this the last step would get the 500 answer at once and not run into the time-out.
    servers->clearFaults();
    // Leaving and coming back hides both.
    app_.backKey();
    ASSERT_EQ(app_.label(), "maina");
    enterReportCard();
    EXPECT_FALSE(visible("sendcomp"));
    EXPECT_FALSE(visible("errorsend"));
    // No answer within the time-out.
    servers->holdPath(path);
    press();
    app_.processEvents();
    // While the request is still open neither outcome may be claimed; the error appears only after
    // time has been moved on by 15 s.
    EXPECT_FALSE(visible("errorsend"));
    app_.advance(15000);
    EXPECT_TRUE(visible("errorsend"));
    EXPECT_FALSE(visible("sendcomp"));
    servers->releasePath(path);
}

TEST_F(ReportCard, EveryPressSendsItsOwnRequest) {
    start();
    store("ej_f2_i1", "4");
    enterReportCard();
    ASSERT_TRUE(app_.tap("sendscore_bt"));
    // Pressed again without waiting for the first answer, so a press that is ignored or merged
    // while a request is running would fail the count.
    ASSERT_TRUE(app_.tap("sendscore_bt"));
    ASSERT_TRUE(app_.waitUntil([&] { return app_.servers()->reports().size() == 2; }));
    const auto reports = app_.servers()->reports();
    for (const ReceivedReport& r : reports) {
        // Index 1 is the second value, k_ej_f2, whose single exercise scored 4. at() throws on a
        // list that is too short, where [] would be undefined.
        EXPECT_EQ(reportValues(r.kar1).at(1), "4");
        EXPECT_EQ(r.id1, "null");
        EXPECT_EQ(r.grade1, "miraty");
    }
    EXPECT_EQ(app_.servers()->requestCount("/sendkarnameh.php"), 2);
    EXPECT_TRUE(app_.waitUntil([&] { return visible("sendcomp"); }));
}

}  // namespace
}  // namespace miraty::test
