// The stage on the fixture timeline: labels, set-up scripts, playback, items and the overlay.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QQuickItem>
#include <filesystem>
#include <vector>

#include "fixture_install.h"
#include "platform/qt/stage/qt_item.h"

namespace miraty::test {
namespace {

// First(1) Group(2,3) alpha:Alpha(4) AlphaMore(5) beta:Group(6,7,8) gamma:Gamma(9)
class StageTest : public ::testing::Test {
  protected:
    // The stage reference below is taken through d, so d has to stay declared before it: members
    // are initialised in the order they are declared.
    std::unique_ptr<StageDriver> d = fixtureDriver();
    platform::Stage& stage = d->stage();
};

TEST_F(StageTest, LabelsCountUnderTheNearestLabelledPositionBefore) {
    // Each step of a group counts as a position of its own: 1 + 2 + 1 + 1 + 3 + 1 = 9.
    EXPECT_EQ(stage.positionCount(), 9);
    EXPECT_EQ(stage.positionOf("alpha"), 4);
    EXPECT_EQ(stage.positionOf("gamma"), 9);
    EXPECT_EQ(stage.positionOf("nowhere"), std::nullopt);
    EXPECT_EQ(stage.positionOf(""), std::nullopt);

    // Position 5 has no label of its own and reports alpha from 4; position 8 reports beta from 6
    // in the same way.
    const struct {
        int position;
        const char* label;
    } cases[] = {{1, ""},     {3, ""},     {4, "alpha"}, {5, "alpha"},
                 {6, "beta"}, {8, "beta"}, {9, "gamma"}};
    for (const auto& c : cases) {
        stage.gotoPositionAndStop(c.position);
        EXPECT_EQ(stage.currentPosition(), c.position);
        EXPECT_EQ(stage.currentLabel(), c.label) << "position " << c.position;
    }
}

TEST_F(StageTest, GroupPositionsKnowTheirIndexInTheGroup) {
    stage.gotoAndStop("beta");
    // The number counts from 1 inside the group, not along the timeline: position 6 reads 1 and
    // position 8 reads 3.
    EXPECT_EQ(stage.item("where")->text(), "position 1");
    stage.nextPosition();
    stage.nextPosition();
    EXPECT_EQ(stage.currentPosition(), 8);
    EXPECT_EQ(stage.item("where")->text(), "position 3");
    stage.previousPosition();
    EXPECT_EQ(stage.item("where")->text(), "position 2");
    EXPECT_EQ(stage.currentLabel(), "beta");
}

TEST_F(StageTest, SetUpScriptRunsEachTimeItsPositionIsShown) {
    // The scripts refer to these locals, while the stage belongs to the fixture and outlives them.
    // No position may be shown after the test body returns.
    int alpha = 0, more = 0;
    stage.setScript(4, [&] { ++alpha; });
    stage.setScript(5, [&] { ++more; });
    stage.gotoAndStop("alpha");
    stage.gotoAndStop("gamma");
    stage.gotoAndStop("alpha");
    stage.nextPosition();
    // Two jumps to alpha make 2. The step from 4 to 5 runs only the script of 5.
    EXPECT_EQ(alpha, 2);
    EXPECT_EQ(more, 1);
    stage.setScript(4, [&] { alpha += 10; });  // replaces the first
    // Stepping back into 4 shows it again and runs the new script alone: 2 + 10 = 12. With the old
    // one still attached it would be 13.
    stage.previousPosition();
    EXPECT_EQ(alpha, 12);
    stage.gotoAndStop("no such label");  // changes nothing
    EXPECT_EQ(stage.currentPosition(), 4);
}

TEST_F(StageTest, PlayAdvancesOnePositionPerDisplayUpdateUntilAScriptStops) {
    std::vector<int> shown;
    // p is copied because the scripts run after the loop variable is gone; shown is shared by
    // reference.
    for (int p = 1; p <= 9; ++p)
        stage.setScript(p, [&, p] { shown.push_back(p); });
    // This replaces the recording script the loop gave position 6, so it must record 6 itself or
    // the list compared below would lack it.
    stage.setScript(6, [&] {
        shown.push_back(6);
        stage.stop();
    });
    stage.gotoPositionAndStop(1);
    stage.play();
    EXPECT_TRUE(stage.playing());
    // The jump already showed position 1, so three updates show 2, 3 and 4.
    d->displayUpdates(3);
    EXPECT_EQ(stage.currentPosition(), 4);
    // Two of these ten updates move the stage, to 5 and then 6, where the script stops it. The
    // rest must change nothing.
    d->displayUpdates(10);
    EXPECT_EQ(stage.currentPosition(), 6);
    EXPECT_FALSE(stage.playing());
    EXPECT_EQ(shown, (std::vector<int>{1, 2, 3, 4, 5, 6}));

    // At the last position playback ends there.
    stage.gotoAndStop("gamma");
    // The script of 9 still appends to shown here, which is why the list is compared before this
    // point.
    stage.play();
    d->displayUpdates(2);
    EXPECT_EQ(stage.currentPosition(), 9);
    EXPECT_FALSE(stage.playing());
}

TEST_F(StageTest, ItemsByNestedNameWithStateTextAndVisibility) {
    stage.gotoAndStop("alpha");
    ASSERT_TRUE(stage.item("button"));
    // Two items are named "back": the nested name reaches the panel's, the plain name the
    // shallowest one.
    EXPECT_EQ(stage.item("panel_mc.back")->x(), 20);
    EXPECT_EQ(stage.item("back")->x(), 10);
    // child() goes down one level per call, and name() gives the item's own name without the path
    // to it.
    EXPECT_EQ(stage.item("panel_mc")->child("prog_mc")->child("drag")->name(), "drag");
    EXPECT_TRUE(stage.item("panel_mc.prog_mc.drag"));
    EXPECT_EQ(stage.item("panel_mc.nothing"), nullptr);
    EXPECT_EQ(stage.item("nothing"), nullptr);
    // An empty part between two dots makes the whole name match nothing. Were it skipped, this
    // would find the panel's back.
    EXPECT_EQ(stage.item("panel_mc..back"), nullptr);

    auto marker = stage.item("marker");
    EXPECT_EQ(marker->state(), 1);
    marker->setState(2);
    // A second lookup must see what the first handle changed, so the state has to live with the
    // item and not with the handle.
    EXPECT_EQ(stage.item("marker")->state(), 2);

    auto label = stage.item("label");
    EXPECT_EQ(label->text(), "hello");
    label->setText("سلام");
    EXPECT_EQ(stage.item("label")->text(), "سلام");

    auto hidden = stage.item("hidden_mc");
    EXPECT_FALSE(hidden->visible());
    hidden->setVisible(true);
    EXPECT_TRUE(hidden->visible());

    // Two different factors show that the axes are kept apart and not swapped.
    label->setScale(2, 0.5);
    EXPECT_EQ(label->scaleX(), 2);
    EXPECT_EQ(label->scaleY(), 0.5);
    label->setX(33);
    EXPECT_EQ(label->x(), 33);
}

TEST_F(StageTest, HandlesOfALeftScreenAreDeadAndNeutral) {
    stage.gotoAndStop("alpha");
    // Both handles are kept past the jump to gamma, which takes their items away with the alpha
    // screen.
    auto marker = stage.item("marker");
    auto label = stage.item("label");
    stage.gotoAndStop("gamma");
    EXPECT_FALSE(marker->alive());
    // On the alpha screen the marker starts in state 1 and the label reads "hello", so 0 and no
    // text cannot be values left over from the live items.
    EXPECT_EQ(marker->state(), 0);
    EXPECT_EQ(label->text(), "");
    EXPECT_FALSE(label->visible());
    EXPECT_FALSE(label->onScreen());
    marker->setState(2);  // does nothing, does not crash
    marker->bringToFront();
    marker->onClick("k", [](const platform::PointerEvent&) {});
    EXPECT_EQ(stage.item("marker"), nullptr);
}

TEST_F(StageTest, AnItemPutOnTopStaysAcrossJumpsUntilRemoved) {
    stage.gotoAndStop("alpha");
    auto label = stage.item("label");
    // Without this call the label would die on the jump to gamma, as the handles in the test
    // before do.
    label->bringToFront();
    stage.gotoAndStop("gamma");
    ASSERT_TRUE(label->alive());
    EXPECT_TRUE(label->onScreen());
    EXPECT_EQ(stage.item("label")->text(), "hello");
    EXPECT_EQ(label->x(), 100);
    label->remove();
    EXPECT_FALSE(label->onScreen());
    // Gamma has no label of its own, so once the kept one is removed the name finds nothing.
    EXPECT_EQ(stage.item("label"), nullptr);
    stage.gotoAndStop("alpha");
    EXPECT_TRUE(stage.item("label")->onScreen());  // the screen's own, new one
}

TEST_F(StageTest, LibraryClipsAndContainers) {
    stage.gotoAndStop("alpha");
    auto ball = stage.createLibraryClip("Ball");
    ASSERT_TRUE(ball);
    // A clip is made off screen and appears only when added to something shown, while a container
    // is on screen from the start.
    EXPECT_FALSE(ball->onScreen());
    EXPECT_EQ(stage.createLibraryClip("NoSuchClip"), nullptr);
    // A clip name must not work as a path that climbs to the First screen.
    EXPECT_EQ(stage.createLibraryClip("../First"), nullptr);

    auto holder = stage.createContainer();
    EXPECT_TRUE(holder->onScreen());
    holder->addChild(ball, 1000, 200);
    EXPECT_TRUE(ball->onScreen());
    holder->setWindow({800, 0, 400, 400});
    // The ball's origin (its centre) sits at 1000 - 800 = 200 on screen.
    QQuickItem* quick = platform::qt::quickItemOf(ball.get());
    EXPECT_EQ(d->stage().stageCentreOf(quick), QPointF(200, 200));

    // Survives a jump until the container is removed; then goes with its handles.
    stage.gotoAndStop("gamma");
    EXPECT_TRUE(ball->onScreen());
    holder->remove();
    EXPECT_FALSE(ball->onScreen());
    // Removing the container takes the ball off the screen, but the test's own handle still keeps
    // it alive.
    EXPECT_TRUE(ball->alive());
    // A QPointer becomes null when its object is destroyed, so it can be asked after quick itself
    // dangles. Events are processed after both handles are dropped because the deletion may wait
    // for the event loop.
    QPointer<QQuickItem> watch(quick);
    ball.reset();
    holder.reset();
    d->loop().processEvents();
    EXPECT_TRUE(watch.isNull());
}

TEST_F(StageTest, ProgressBarFollowsItsSourceAtEachDisplayUpdate) {
    struct Source : platform::ProgressSource {
        std::int64_t received = 0, total = 0;
        std::int64_t bytesReceived() const override { return received; }
        std::int64_t bytesTotal() const override { return total; }
    };
    // Shared so that the test can go on changing the numbers while the bar reads them.
    auto source = std::make_shared<Source>();
    stage.gotoAndStop("alpha");
    auto prog = stage.item("prog");
    QQuickItem* bar = platform::qt::quickItemOf(prog.get());
    prog->setProgressSource(source);
    d->displayUpdates(1);
    EXPECT_EQ(bar->property("progress").toDouble(), 0);  // total unknown
    source->total = 200;
    source->received = 50;
    d->displayUpdates(1);
    EXPECT_DOUBLE_EQ(bar->property("progress").toDouble(), 0.25);
    prog->setProgressSource(nullptr);
    // With the source detached the bar must fall back to 0; were it still followed, 200 of 200
    // would read as 1.
    source->received = 200;
    d->displayUpdates(1);
    EXPECT_EQ(bar->property("progress").toDouble(), 0);
}

TEST_F(StageTest, ContentIsAllPresentFromTheStart) {
    // Checked first because the equality below would also hold for 0 and 0.
    EXPECT_GT(stage.contentBytesTotal(), 0);
    EXPECT_EQ(stage.contentBytesLoaded(), stage.contentBytesTotal());
    EXPECT_EQ(stage.width(), 1280);
    EXPECT_EQ(stage.height(), 720);
}

TEST(StageScreenshots, OnePicturePerShownScreenAfterTheNextUpdate) {
    // The process id keeps test runs going on at the same time out of each other's folder. The
    // folder is still cleared first, since an earlier process may have had the same id.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("miraty-shots-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    {
        // The driver is destroyed at the end of this block, before the files are looked for.
        auto d = fixtureDriver({}, dir.string());
        // A picture is taken at the display update after a jump, not by the jump itself, so each
        // jump is followed by one update.
        auto show = [&](auto&& jump) {
            jump();
            d->loop().displayUpdate();
        };
        show([&] { d->stage().gotoPositionAndStop(1); });  // no label: named after its file
        show([&] { d->stage().gotoPositionAndStop(2); });  // middle of an unlabelled group
        show([&] { d->stage().gotoPositionAndStop(3); });  // same group: no second picture
        show([&] { d->stage().gotoAndStop("alpha"); });
        show([&] { d->stage().nextPosition(); });  // still "alpha"
        show([&] { d->stage().gotoAndStop("gamma"); });
        d->loop().processEvents();
    }
    EXPECT_TRUE(std::filesystem::exists(dir / "001-First.png"));
    EXPECT_TRUE(std::filesystem::exists(dir / "002-Group.png"));
    const QImage alpha(QString::fromStdString((dir / "003-alpha.png").string()));
    ASSERT_FALSE(alpha.isNull());
    EXPECT_EQ(alpha.size(), QSize(1280, 720));
    // The blue button of the alpha screen is in the picture.
    EXPECT_EQ(alpha.pixelColor(150, 125), QColor(Qt::blue));
    EXPECT_TRUE(std::filesystem::exists(dir / "004-gamma.png"));
    // Six jumps give four pictures, numbered by picture and not by jump. Had one of the two
    // repeats been saved, gamma would be number 005.
    EXPECT_FALSE(std::filesystem::exists(dir / "005-gamma.png"));
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace miraty::test
