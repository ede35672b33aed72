// What a pupil hears, through the app's speech interface (with the machine's own Persian
// voice where it has one): a planet says its subject as it comes to the front, a long press
// says a control's name and presses nothing, the focus says each control's name when speech
// is on, F1 says the focused one's, and a message stays up until it has been said.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "access/access_support.h"
#include "platform/files.h"
#include "platform/qt/speech/narration.h"
#include "platform/qt/speech/qt_speech.h"
#include "platform/qt/stage/qt_item.h"
#include "platform/qt/stage/qt_keyboard_focus.h"
#include "platform/qt/stage/qt_pointer_input.h"
#include "platform/qt/text/persian_display_text.h"

namespace miraty::test {
namespace {

AppFixture::Options spoken(AppFixture::Network network = AppFixture::Network::None) {
    AppFixture::Options o;
    o.network = network;
    o.speechEngine = true;  // the machine's engine, where it has one
    o.speech = true;
    return o;
}

platform::qt::QtSpeech& speech(AppFixture& app) {
    return app.app().runtime().speech();
}

std::string last(AppFixture& app) {
    const auto& said = speech(app).said();
    return said.empty() ? std::string() : said.back();
}

// Lets the voice finish what it is saying: the engine speaks in its own process, in real
// time; the clock runs on until it tells the end or the text's time is up.
void letItFinish(AppFixture& app) {
    const std::size_t words = QString::fromStdString(last(app)).size();
    for (int ms = 0; speech(app).speaking() && ms <= platform::qt::QtSpeech::boundMs(words);
         ms += 50) {
        app.processUntil([&] { return !speech(app).speaking(); }, 10);
        app.advance(50);
    }
}

bool mainMenu(AppFixture& app) {
    QAccessible::setActive(true);
    app.putSharedPacks();
    if (!app.runUntilLabel("maina"))
        return false;
    app.advance(1000);
    return true;
}

TEST(Speech, APlanetSaysItsSubjectAsItComesToTheFront) {
    AppFixture app(spoken());
    ASSERT_TRUE(mainMenu(app));
    const auto& catalogue = app.app().catalogue();
    for (int direction : {-1, -1, +1}) {
        app.swipe(direction);
        EXPECT_EQ(last(app), catalogue.subjectByPlanet(app.carousel().index + 1)->persianName);
        letItFinish(app);
    }
    EXPECT_EQ(app.stage().playedSounds().size(), 3u) << "the planet's sound plays too";
}

TEST(Speech, ALongPressSaysTheNameAndPressesNothing) {
    AppFixture app(spoken());
    ASSERT_TRUE(mainMenu(app));
    struct Case {
        std::string control, says;
    };
    const std::vector<Case> cases = {
        {"PLANET1", "قرآن"}, {"karnameh", "کارنامه"}, {"exit_app", "خروج"}, {"helpbt", "راهنما"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        ASSERT_TRUE(app.press(c.control));
        app.advance(platform::qt::QtPointerInput::kLongPressMs + 50);
        EXPECT_EQ(last(app), c.says);
        ASSERT_TRUE(app.release(c.control));
        app.displayUpdates(2);
        EXPECT_EQ(app.label(), "maina") << "the long press pressed nothing";
        EXPECT_FALSE(app.exited());
        letItFinish(app);
    }
    // a short press still presses
    const std::size_t before = speech(app).said().size();
    ASSERT_TRUE(app.press("karnameh"));
    app.advance(100);
    ASSERT_TRUE(app.release("karnameh"));
    EXPECT_EQ(app.label(), "karnameh");
    ASSERT_EQ(speech(app).said().size() - before, 1u) << "only the new screen's instruction";
    EXPECT_EQ(last(app), "برای دیدن نمره‌های هر درس، روی آن بزن.");
}

TEST(Speech, WithSpeechOnTheFocusSaysEachControlsNameAndF1SaysItAgain) {
    AppFixture app(spoken());
    ASSERT_TRUE(mainMenu(app));
    auto& focus = app.stage().keyboardFocus();
    for (QQuickItem* control : focus.controls()) {
        sendKey(app, Qt::Key_Tab);
        ASSERT_EQ(focus.focused(), control);
        const std::string name = platform::qt::QtKeyboardFocus::nameOf(control);
        EXPECT_TRUE(persian(QString::fromStdString(name))) << name;
        EXPECT_EQ(last(app), name);
        const std::size_t before = speech(app).said().size();
        sendKey(app, Qt::Key_F1);
        EXPECT_EQ(speech(app).said().size(), before + 1);
        EXPECT_EQ(last(app), name);
        letItFinish(app);
    }
    // without the setting the focus is silent, and F1 still speaks
    AppFixture quiet(AppFixture::Network::None);
    ASSERT_TRUE(mainMenu(quiet));
    sendKey(quiet, Qt::Key_Tab);
    EXPECT_TRUE(speech(quiet).said().empty());
    sendKey(quiet, Qt::Key_F1);
    EXPECT_EQ(last(quiet), "کارنامه");
}

TEST(Speech, AMessageStaysUpUntilItHasBeenSaid) {
    AppFixture app(spoken(AppFixture::Network::Unreachable));
    ASSERT_TRUE(mainMenu(app));
    app.app().mainMenu().takeDownCarousel();
    app.app().navigation().tarnsationfxto("PLANET5");
    ASSERT_TRUE(app.tap("dl_512"));
    auto box = [&] { return app.stage().item("msg_box"); };
    ASSERT_TRUE(app.waitUntil([&] { return box() && box()->visible(); }));
    // said in Unicode Persian: letters, not the display font's glyphs
    const QString words = QString::fromStdString(last(app));
    EXPECT_TRUE(persian(words)) << last(app);
    for (QChar ch : words)
        EXPECT_FALSE(ch.unicode() >= 0xFB50) << "a presentation form";
    EXPECT_EQ(app.stage().item("msg_box.msg_txt")->accessibleName(), last(app));
    app.advance(3000);
    EXPECT_EQ(box()->visible(), speech(app).speaking())
        << "up while it is being said, gone once its time is up and it was said";
    letItFinish(app);
    app.processEvents();
    EXPECT_FALSE(box()->visible());
}

TEST(Speech, ARecordingAPackCarriesPlaysInsteadOfTheVoice) {
    AppFixture::Options o = spoken();
    o.speechEngine = false;  // no voice: only the recording can say it
    AppFixture app(o);
    ASSERT_TRUE(mainMenu(app));
    struct Case {
        std::string folder;  // under the storage root
        std::string control, says;
    };
    const std::vector<Case> cases = {{"tashvigh/narration", "karnameh", "کارنامه"},
                                     {"olum/f2/narration", "helpbt", "راهنما"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        const std::string file = app.storagePath("orvane/miraty/" + c.folder + "/" +
                                                 platform::qt::Narration::fileNameFor(c.says));
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        ASSERT_TRUE(platform::Files::write(file, platform::Bytes{'R', 'I', 'F', 'F'}));
        ASSERT_TRUE(app.press(c.control));
        app.advance(platform::qt::QtPointerInput::kLongPressMs + 50);
        ASSERT_TRUE(app.release(c.control));
        EXPECT_EQ(last(app), c.says);
        ASSERT_FALSE(speech(app).narrated().empty());
        EXPECT_EQ(speech(app).narrated().back(), file);
        app.processEvents();
        EXPECT_FALSE(speech(app).speaking()) << "nothing to play it on here: it ended";
    }
    // a text without a recording is not narrated
    const std::size_t before = speech(app).narrated().size();
    ASSERT_TRUE(app.press("exit_app"));
    app.advance(platform::qt::QtPointerInput::kLongPressMs + 50);
    ASSERT_TRUE(app.release("exit_app"));
    EXPECT_EQ(last(app), "خروج");
    EXPECT_EQ(speech(app).narrated().size(), before);
}

TEST(Speech, TheDisplayFontsTextIsReadBackInReadingOrder) {
    // stored left to right as glyphs; read from the right, digits in their own order
    const QString glyphs = QString::fromUtf8("\uFEEA\uFEE3\uFE8E\uFEE7 12 \uFEAA\uFEE8\uFB91");
    EXPECT_EQ(platform::qt::PersianDisplayText::spokenTextOf(glyphs).toStdString(), "کند 12 نامه");
}

}  // namespace
}  // namespace miraty::test
