// Persian display text, the picture loader and the system services.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetricsF>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <filesystem>
#include <fstream>
#include <set>
#include <vector>

#include "fixture_install.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/qt/stage/qt_picture_loader.h"
#include "platform/qt/text/persian_display_font.h"
#include "platform/qt/text/persian_display_text.h"

namespace miraty::test {
namespace {

// The cases take stored characters of one, two and three UTF-8 bytes, so a lookup that went byte
// by byte would fail on the longer ones. Characters the table does not list come back as
// themselves, and an empty string stays empty.
TEST(PersianDisplayFont, MapsStoredCharactersToGlyphsAndKeepsOthers) {
    auto font = platform::qt::PersianDisplayFont::load(fixtureInstallDir() +
                                                       "/fonts/persian-display-font.tsv");
    ASSERT_TRUE(font);
    EXPECT_GT(font->size(), 20u);
    const struct {
        const char* stored;
        const char* glyphs;
    } cases[] = {
        {"I", "\uFE8E"},                // alef, final
        {"À", "\uFEEB"},                // two-byte stored character
        {"‰", "\uFEC4"},                // three-byte stored character
        {"nIj", "\uFEAD\uFE8E\uFEA9"},  // order kept: visual, left to right
        {"! 5", "! 5"},                 // not listed: themselves
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(font->glyphs(QString::fromUtf8(c.stored)), QString::fromUtf8(c.glyphs))
            << c.stored;
    // A file that cannot be opened gives an empty optional, which the caller has to test before
    // using the font.
    EXPECT_EQ(platform::qt::PersianDisplayFont::load("/nonexistent.tsv"), std::nullopt);
}

// Distinct ink columns of a grabbed region: where the glyphs were drawn.
std::set<int> inkColumns(const QImage& image, QRect area) {
    // The set is sorted, so *begin() is the leftmost inked column and *rbegin() the rightmost.
    // QRect's right() and bottom() are inclusive, hence the <= in both loops. A column counts once
    // however many of its pixels are darker than mid-grey.
    std::set<int> columns;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y)
            if (qGray(image.pixel(x, y)) < 128)
                columns.insert(x);
    return columns;
}

TEST(PersianDisplayText, ShowsTheMappedGlyphsLeftToRightAndKeepsTheStoredText) {
    auto d = fixtureDriver();
    d->stage().gotoAndStop("gamma");
    auto msg = d->stage().item("msg_txt");
    ASSERT_TRUE(msg);
    EXPECT_EQ(msg->text(), "nIj");
    QQuickItem* quick = platform::qt::quickItemOf(msg.get());
    const QString shown = quick->property("displayText").toString();
    // U+202D forces left-to-right order and U+202C ends it. Without the pair, the bidi algorithm
    // would lay these Arabic-script glyphs out from right to left and reverse the stored visual
    // order.
    EXPECT_EQ(shown, QString::fromUtf8("\u202D\uFEAD\uFE8E\uFEA9\u202C"));

    const QImage before = d->stage().window()->grabWindow();
    ASSERT_FALSE(before.isNull());
    EXPECT_FALSE(inkColumns(before, QRect(0, 0, 600, 80)).empty());

    // The glyphs are laid out in stored order from the left: the first stored character's
    // glyph is drawn at the left edge, whatever its bidi class.
    msg->setText("n");
    const std::set<int> one = inkColumns(d->stage().window()->grabWindow(), QRect(0, 0, 600, 80));
    msg->setText("nIj");
    const std::set<int> three = inkColumns(d->stage().window()->grabWindow(), QRect(0, 0, 600, 80));
    // An assertion that stops the test, because *one.begin() on an empty set is undefined.
    ASSERT_FALSE(one.empty());
    // Were the text laid out from the right, "n" would move right when "Ij" is added after it. An
    // unchanged left edge together with a right edge further out shows the text growing
    // rightwards.
    EXPECT_EQ(*one.begin(), *three.begin());
    EXPECT_GT(*three.rbegin(), *one.rbegin());
    EXPECT_EQ(msg->text(), "nIj");
}

// A text too long for one line reads on from the top line to the next: the top line holds the
// words at the right end of the stored (visual) order, as Persian reads from the right.
TEST(PersianDisplayText, ALongTextBreaksWithItsRightEndOnTheTopLine) {
    auto d = fixtureDriver();
    QFont font("DejaVu Sans");
    font.setPixelSize(40);
    const QFontMetricsF metrics(font);
    const QString first = QString::fromUtf8("\uFE96\uFEB3\uFE8D"),
                  second = QString::fromUtf8("\uFEE9\uFEAA\uFEB8\uFEE7"),
                  third = QString::fromUtf8("\uFEAD\uFEED\uFEAE\uFEB3");
    const QString text = first + ' ' + second + ' ' + third;  // third reads first
    struct Case {
        qreal width;
        QStringList lines;
    };
    // Each width is measured with the font passed to visualLines, plus one pixel of slack against
    // rounding. In the second case "second third" fits but the whole text does not, so those two
    // words take the top line and "first" drops to the next.
    const std::vector<Case> cases = {
        {metrics.horizontalAdvance(text) + 1, {text}},
        {metrics.horizontalAdvance(second + ' ' + third) + 1, {second + ' ' + third, first}},
        {metrics.horizontalAdvance(third) + 1, {third, second, first}},
        {1, {third, second, first}},  // a word wider than the line stands alone
    };
    for (const Case& c : cases)
        EXPECT_EQ(platform::qt::PersianDisplayText::visualLines(text, font, c.width), c.lines)
            << c.width;
}

TEST(PictureLoader, LoadsInTheBackgroundAndUnloadCancels) {
    auto d = fixtureDriver();
    // File names are appended below without a separator, so the directory is expected to end in
    // one.
    const std::string dir = d->dirs().appStorage;
    QImage image(64, 32, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(QString::fromStdString(dir + "pic.png")));
    ASSERT_TRUE(image.save(QString::fromStdString(dir + "pic.jpg")));
    std::filesystem::path broken = dir + "broken.png";
    { std::ofstream(broken) << "not a picture"; }

    platform::PictureLoader& loader = d->platform().pictures;
    auto& qtLoader = d->runtime().pictures();
    for (const char* name : {"pic.png", "pic.jpg"}) {
        platform::ItemPtr picture;
        loader.load(dir + name, [&](platform::ItemPtr p) { picture = p; });
        // The callback writes to a local captured by reference, so each load has to be waited for
        // before the loop body ends.
        EXPECT_FALSE(picture);  // never within the call
        ASSERT_TRUE(d->processUntil([&] { return picture != nullptr; }, 5000)) << name;
        // A loaded picture starts off screen and appears once bringToFront() is called.
        EXPECT_FALSE(picture->onScreen());
        picture->bringToFront();
        EXPECT_TRUE(picture->onScreen());
        EXPECT_EQ(platform::qt::quickItemOf(picture.get())->width(), 64);
        picture->remove();
    }

    int calls = 0;
    loader.load(dir + "broken.png", [&](platform::ItemPtr) { ++calls; });
    loader.load(dir + "missing.png", [&](platform::ItemPtr) { ++calls; });
    // Both failing loads finish here, before unload(), so their silence comes from the failures
    // themselves and not from being cancelled.
    d->processUntil([&] { return !qtLoader.busy(); }, 5000);
    // This same file loaded successfully above, so a count still at zero after the wait is down to
    // unload().
    loader.load(dir + "pic.png", [&](platform::ItemPtr) { ++calls; });
    loader.unload();
    d->processUntil([&] { return !qtLoader.busy(); }, 5000);
    EXPECT_EQ(calls, 0);
}

TEST(System, PermissionExitAndRandomness) {
    auto d = fixtureDriver();
    platform::System& system = d->platform().system;
    EXPECT_TRUE(system.storagePermissionGranted());
    std::vector<std::string> statuses;
    system.requestStoragePermission([&](const std::string& s) { statuses.push_back(s); });
    EXPECT_TRUE(statuses.empty());  // the answer comes later
    // Delivers the first answer before the refusal is set, so "granted" is recorded ahead of
    // "denied".
    d->advance(0);
    d->system().refusePermission("denied");
    EXPECT_FALSE(system.storagePermissionGranted());
    system.requestStoragePermission([&](const std::string& s) { statuses.push_back(s); });
    d->advance(0);
    EXPECT_EQ(statuses, (std::vector<std::string>{"granted", "denied"}));

    int exits = 0;
    // The exit action just counts, so the test carries on after exitApp() and can check that it
    // ran once.
    d->system().setExitAction([&] { ++exits; });
    EXPECT_FALSE(d->system().exited());
    system.exitApp();
    EXPECT_TRUE(d->system().exited());
    EXPECT_EQ(exits, 1);
    system.collectGarbage();

    // Seeding again with the same value restarts the sequence, so the first numbers match exactly
    // and need no tolerance.
    d->system().setRandomSeed(7);
    const double first = system.random();
    d->system().setRandomSeed(7);
    EXPECT_EQ(system.random(), first);
    // The range is half-open: 0 may occur, 1 may not.
    for (int i = 0; i < 1000; ++i) {
        const double r = system.random();
        ASSERT_GE(r, 0.0);
        ASSERT_LT(r, 1.0);
    }
}

}  // namespace
}  // namespace miraty::test
