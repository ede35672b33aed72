// The shared packs: first-run downloads in order, failures shown in the progress box, the
// network change, leftover archives, refused archives and digest mismatches.
#include <gtest/gtest.h>

#include <filesystem>

#include <algorithm>

#include "platform/files.h"
#include "shell/shared_packs.h"
#include "support/app_fixture.h"
#include "support/shared_pack_content.h"
#include "support/small_storage.h"

namespace miraty::test {
namespace {

using Network = AppFixture::Network;
using shell::kFirstRetryMs;
using shell::kLongestRetryMs;

struct Box {
    bool shown;
    std::string text;
};

Box box(AppFixture& app) {
    auto& stage = app.stage();
    auto content = stage.item("content");
    auto text = stage.item("content_txt");
    return {content && content->visible(), text ? text->text() : std::string()};
}

std::size_t traceIndex(AppFixture& app, const std::string& prefix) {
    const auto& lines = app.traceLines();
    const auto it = std::find_if(lines.begin(), lines.end(),
                                 [&](const std::string& l) { return l.rfind(prefix, 0) == 0; });
    return static_cast<std::size_t>(it - lines.begin());
}

void putArchive(AppFixture& app, const std::string& name, const Entries& entries) {
    const std::string bytes = zipArchive(entries);
    platform::Files::write(app.storagePath("orvane/miraty/" + name),
                           platform::Bytes(bytes.begin(), bytes.end()));
}

TEST(SharedPacks, FirstRunWithNetworkFetchesBothPacksInOrderAndOpensTheGate) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Servers, content.path());
    app.servers()->holdPath(kTashvighAddress);
    ASSERT_TRUE(app.runUntilLabel("maina"));

    const Box running = box(app);
    EXPECT_TRUE(running.shown);
    EXPECT_EQ(running.text, shell::kContentRunningText);
    EXPECT_FALSE(app.gateOpen());
    app.servers()->releasePath(kTashvighAddress);

    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    EXPECT_FALSE(box(app).shown);
    EXPECT_TRUE(app.storageHas("orvane/miraty/tashvigh/t2.mmv"));
    EXPECT_TRUE(app.storageHas("orvane/miraty/tizer/teaser.mmv"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh.zip"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tizer.zip"));
    EXPECT_EQ(app.servers()->requestCount(kTashvighAddress), 1);
    EXPECT_EQ(app.servers()->requestCount(kTizerAddress), 1);
    EXPECT_LT(traceIndex(app, "FILE --->tashvigh/t1.mmv"),
              traceIndex(app, "FILE --->tizer/teaser.mmv"));
    EXPECT_LT(traceIndex(app, "FILE --->tizer/teaser.mmv"), app.traceLines().size());

    // The gate now lets a planet tap through.
    const QPointF middle(app.stage().width() / 2, app.stage().height() / 2);
    app.displayUpdates(2);
    app.pressAt(middle);
    app.releaseAt(middle);
    EXPECT_EQ(app.label(), "PLANET1");
}

TEST(SharedPacks, WithoutNetworkTheBoxShowsTheFailureUntilTheNetworkComesBack) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Servers, content.path());
    app.servers()->setUnreachable(true);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return box(app).text == shell::kContentFailedText; }));
    EXPECT_TRUE(box(app).shown);
    EXPECT_TRUE(app.tracedPrefix("LOG ERROR: "));
    EXPECT_FALSE(app.gateOpen());
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh"));

    app.servers()->setUnreachable(false);
    app.network().notifyNetworkChange();
    EXPECT_EQ(box(app).text, shell::kContentRunningText);
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    EXPECT_TRUE(app.storageHas("orvane/miraty/tashvigh/t1.mmv"));
}

// A new install's deployment names no download server: the box says that the school sets it
// (not a download error), and nothing is tried again, whatever time passes or the network does.
TEST(SharedPacks, WithoutADownloadServerTheBoxSaysTheSchoolSetsItAndNothingIsTried) {
    AppFixture app(Network::None);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    EXPECT_TRUE(box(app).shown);
    EXPECT_EQ(box(app).text, shell::kContentNotSetUpText);
    auto progress = app.stage().item("content_prog");
    ASSERT_TRUE(progress);
    EXPECT_FALSE(progress->visible());
    EXPECT_TRUE(app.tracedPrefix("LOG ERROR: no download server is set up"));
    const auto lines = app.traceLines().size();
    app.advance(2 * kLongestRetryMs);
    EXPECT_EQ(app.traceLines().size(), lines) << "nothing is tried again";
    app.network().notifyNetworkChange();
    EXPECT_EQ(box(app).text, shell::kContentNotSetUpText);
    EXPECT_FALSE(app.gateOpen());
}

TEST(SharedPacks, RefusedDownloadsWriteNothingAndShowTheFailure) {
    struct Case {
        const char* name;
        std::string tashvigh;  // the served archive
        bool corrupt;
    };
    // An archive without entries: only the end-of-central-directory record.
    const std::string empty = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    const std::vector<Case> cases = {
        {"climbs out", zipArchive({{"tashvigh/", ""}, {"tashvigh/../../escape.mmv", "x"}}), false},
        {"parent step first", zipArchive({{"../escape.mmv", "x"}, {"tashvigh/t1.mmv", "y"}}),
         false},
        {"digest mismatch", zipArchive(tashvighEntries()), true},
        {"no entries", empty, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContentFolder content;
        addSharedContent(content);
        content.addFile(kTashvighAddress, c.tashvigh);
        AppFixture app(Network::Servers, content.path());
        if (c.corrupt)
            app.servers()->corruptPath(kTashvighAddress);
        ASSERT_TRUE(app.runUntilLabel("maina"));

        ASSERT_TRUE(app.waitUntil([&] { return box(app).text == shell::kContentFailedText; }));
        EXPECT_TRUE(box(app).shown);
        EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh.zip"));
        EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh"));
        EXPECT_FALSE(app.storageHas("orvane/escape.mmv"));
        EXPECT_FALSE(app.storageHas("escape.mmv"));
        EXPECT_FALSE(app.gateOpen());
    }
}

TEST(SharedPacks, LeftoverArchiveWithItsDigestIsExtractedAtTheNextMainMenu) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Unreachable, content.path());
    platform::Files::createDirectories(app.storagePath("orvane/miraty/tashvigh"));
    platform::Files::createDirectories(app.storagePath("orvane/miraty/tizer"));
    putArchive(app, "tashvigh.zip", tashvighEntries());
    putArchive(app, "tizer.zip", tizerEntries());

    ASSERT_TRUE(app.runUntilLabel("maina"));
    EXPECT_TRUE(app.storageHas("orvane/miraty/tashvigh/t1.mmv"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh.zip"));
    EXPECT_TRUE(app.storageHas("orvane/miraty/tizer.zip"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tizer/teaser.mmv"));
    EXPECT_FALSE(app.gateOpen());

    app.restart();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    EXPECT_TRUE(app.storageHas("orvane/miraty/tizer/teaser.mmv"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tizer.zip"));
    EXPECT_TRUE(app.gateOpen());
}

// A leftover archive that fails goes with what it had put in place (here the part of the
// folder an earlier run wrote), so the pack counts as missing and is fetched again.
TEST(SharedPacks, LeftoverArchivesThatFailAreDeletedWithTheirFolderAndFetchedAgain) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const std::vector<Case> cases = {
        {"digest mismatch", zipArchive({{"tashvigh/", ""}, {"tashvigh/t9.mmv", "other"}})},
        {"not an archive", "not a zip archive"},
        {"climbs out", zipArchive({{"../../escape.mmv", "x"}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool servedAlsoFails = std::string(c.name) == "climbs out";
        ContentFolder content;
        addSharedContent(content);
        if (servedAlsoFails)
            content.addFile(kTashvighAddress, c.bytes);  // its digest is the expected one
        AppFixture app(Network::Servers, content.path());
        platform::Files::write(app.storagePath("orvane/miraty/tashvigh/t9.mmv"),
                               platform::Bytes{'h', 'a', 'l', 'f'});
        app.putInstalled("orvane/miraty/tizer");
        platform::Files::write(app.storagePath("orvane/miraty/tashvigh.zip"),
                               platform::Bytes(c.bytes.begin(), c.bytes.end()));

        ASSERT_TRUE(app.runUntilLabel("maina"));
        EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh/t9.mmv"));
        if (servedAlsoFails) {
            ASSERT_TRUE(app.waitUntil([&] { return box(app).text == shell::kContentFailedText; }));
            EXPECT_FALSE(app.gateOpen());
        } else {
            ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
            EXPECT_TRUE(app.storageHas("orvane/miraty/tashvigh/t1.mmv"));
        }
        EXPECT_EQ(app.servers()->requestCount(kTashvighAddress), 1);
        EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh.zip"));
        EXPECT_FALSE(app.storageHas("escape.mmv"));
        EXPECT_FALSE(app.storageHas("orvane/escape.mmv"));
    }
}

TEST(SharedPacks, ATeaserPackWithoutItsFolderIsNotFetchedAgainAtOnce) {
    ContentFolder content;
    addSharedContent(content);
    content.addPack(kTizerAddress, {{"elsewhere/", ""}, {"elsewhere/teaser.mmv", "t"}});
    AppFixture app(Network::Servers, content.path());
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return box(app).text == shell::kContentFailedText; }));
    app.advance(2000);
    EXPECT_EQ(app.servers()->requestCount(kTizerAddress), 1);
    EXPECT_TRUE(box(app).shown);
    EXPECT_FALSE(app.gateOpen());
    EXPECT_FALSE(app.storageHas("orvane/miraty/tizer.zip"));

    // The next network change tries again.
    app.network().notifyNetworkChange();
    ASSERT_TRUE(app.waitUntil([&] { return app.servers()->requestCount(kTizerAddress) == 2; }));
}

bool barShown(AppFixture& app) {
    auto bar = app.stage().item("content_prog");
    if (!bar)
        bar = app.stage().item("content.content_prog");
    return bar && bar->visible();
}

// After a failure the pack is tried again by itself, with a pause that grows, and at once on a
// tap on the box; the bar is hidden beside the failure text.
TEST(SharedPacks, AFailedDownloadIsTriedAgainWithAGrowingPauseAndOnATap) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Servers, content.path());
    app.servers()->failPath(kTashvighAddress, 503);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    auto requests = [&] { return app.servers()->requestCount(kTashvighAddress); };
    auto failedAgain = [&](int n) {
        return app.waitUntil(
            [&] { return requests() == n && box(app).text == shell::kContentFailedText; });
    };
    ASSERT_TRUE(failedAgain(1));
    EXPECT_TRUE(box(app).shown);
    EXPECT_FALSE(barShown(app));

    for (const int pauseMs : {5000, 10000, 20000}) {
        SCOPED_TRACE(pauseMs);
        const int before = requests();
        app.advance(pauseMs - 200);
        EXPECT_EQ(requests(), before);
        app.advance(200);
        ASSERT_TRUE(failedAgain(before + 1));
    }
    // A tap does not wait for the pause.
    ASSERT_TRUE(app.tap("content"));
    ASSERT_TRUE(failedAgain(5));

    app.servers()->clearFaults();
    ASSERT_TRUE(app.tap("content"));
    EXPECT_TRUE(barShown(app));
    EXPECT_EQ(box(app).text, shell::kContentRunningText);
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    EXPECT_FALSE(box(app).shown);
    EXPECT_EQ(requests(), 6);
    app.advance(kLongestRetryMs);
    EXPECT_EQ(requests(), 6);  // nothing left to retry
}

// A shared pack with an entry name no file system here can hold is refused like a malformed
// one: the box shows the failure, nothing stays, and it is not fetched again by the growing
// pause (it would fail the same way for ever) but on a tap or at the next start.
TEST(SharedPacks, ALongEntryNameIsRefusedAndTriedAgainOnlyOnATapOrTheNextStart) {
    ContentFolder content;
    addSharedContent(content);
    Entries entries = tashvighEntries();
    entries.push_back({"tashvigh/" + std::string(300, 'n') + ".mmv", "long"});
    content.addFile(kTashvighAddress, zipArchive(entries));
    AppFixture app(Network::Servers, content.path());
    ASSERT_TRUE(app.runUntilLabel("maina"));
    auto requests = [&] { return app.servers()->requestCount(kTashvighAddress); };
    ASSERT_TRUE(app.waitUntil([&] { return box(app).text == shell::kContentFailedText; }));
    EXPECT_TRUE(box(app).shown);
    EXPECT_TRUE(app.tracedPrefix("LOG ERROR: entry name too long for this storage"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh.zip"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh"));
    EXPECT_EQ(requests(), 1);
    app.advance(2 * kLongestRetryMs);
    EXPECT_EQ(requests(), 1) << "no retry on the pause";
    EXPECT_EQ(box(app).text, shell::kContentFailedText);

    ASSERT_TRUE(app.tap("content"));
    ASSERT_TRUE(app.waitUntil(
        [&] { return requests() == 2 && box(app).text == shell::kContentFailedText; }));
    app.restart();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return requests() == 3; }));
    EXPECT_FALSE(app.gateOpen());
}

// A shared pack damaged on storage is found at the main menu's set-up from its manifest, taken
// back and fetched again; the gate stays closed until it is whole.
TEST(SharedPacks, ADamagedPackIsFetchedAgainAtTheMainMenu) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Servers, content.path());
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    ASSERT_TRUE(app.storageHas("orvane/miraty/tashvigh/manifest.sha256"));
    ASSERT_TRUE(app.storageHas("orvane/miraty/tizer/manifest.sha256"));
    std::filesystem::resize_file(app.storagePath("orvane/miraty/tashvigh/t2.mmv"), 3);
    app.servers()->holdPath(kTashvighAddress);
    app.restart();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    EXPECT_TRUE(app.tracedPrefix("LOG ERROR: the shared pack "));
    EXPECT_FALSE(app.gateOpen()) << "closed while it is fetched again";
    EXPECT_TRUE(box(app).shown);
    app.servers()->releasePath(kTashvighAddress);
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    EXPECT_EQ(app.servers()->requestCount(kTashvighAddress), 2);
    EXPECT_EQ(app.servers()->requestCount(kTizerAddress), 1) << "the whole one stays";
    EXPECT_EQ(std::filesystem::file_size(app.storagePath("orvane/miraty/tashvigh/t2.mmv")),
              tashvighEntries()[2].second.size());
}

// A change the sizes cannot show (a byte of the teaser pack, whose files the app never opens)
// is found by the hash of every shared file the first main menu of a run starts off the event
// thread: the pack is taken back and fetched again, and its bytes are the pack's once more.
TEST(SharedPacks, ASameSizeChangeIsFoundByTheHashAndThePackFetchedAgain) {
    ContentFolder content;
    addSharedContent(content);
    AppFixture app(Network::Servers, content.path());
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    const std::string teaser = app.storagePath("orvane/miraty/tizer/teaser.mmv");
    auto bytes = platform::Files::read(teaser);
    ASSERT_TRUE(bytes && !bytes->empty());
    const platform::Bytes original = *bytes;
    (*bytes)[bytes->size() / 2] ^= 0x5a;
    ASSERT_TRUE(platform::Files::write(teaser, *bytes));
    app.restart();
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return app.tracedPrefix("LOG ERROR: the shared pack "); }));
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    EXPECT_EQ(app.servers()->requestCount(kTizerAddress), 2);
    EXPECT_EQ(app.servers()->requestCount(kTashvighAddress), 1) << "the whole one stays";
    EXPECT_EQ(platform::Files::read(teaser), original);
}

// Storage without room for a pack's content: its archive stays, the gate stays closed, and once
// there is room the retry finishes it from the archive, without downloading it again.
TEST(SharedPacks, FullStorageKeepsTheArchiveAndFinishesItOnceThereIsRoom) {
    SmallStorage storage(1024 * 1024);
    if (!storage.ok())
        GTEST_SKIP() << "no small file system can be mounted here";
    ContentFolder content;
    addSharedContent(content);
    const std::string movie(3 * 1024 * 1024, 't');  // deflates to a few kilobytes
    content.addPack(kTashvighAddress, {{"tashvigh/", ""}, {"tashvigh/t1.mmv", movie}});
    AppFixture::Options options;
    options.contentDir = content.path();
    options.storageDir = storage.path();
    AppFixture app(options);
    ASSERT_TRUE(app.runUntilLabel("maina"));
    ASSERT_TRUE(app.waitUntil([&] { return box(app).text == shell::kContentFailedText; }));
    EXPECT_TRUE(app.storageHas("orvane/miraty/tashvigh.zip"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh"));
    EXPECT_FALSE(app.storageHas("orvane/miraty/tashvigh.zip:staging"));
    EXPECT_FALSE(app.gateOpen());
    app.network().notifyNetworkChange();  // the archive is there: no new download
    app.advance(kFirstRetryMs);           // still no room: the archive stays
    EXPECT_TRUE(app.storageHas("orvane/miraty/tashvigh.zip"));
    EXPECT_FALSE(app.gateOpen());

    ASSERT_TRUE(storage.resize(16 * 1024 * 1024));
    app.advance(2 * kFirstRetryMs);
    ASSERT_TRUE(app.waitUntil([&] { return app.gateOpen(); }));
    EXPECT_EQ(platform::Files::read(app.storagePath("orvane/miraty/tashvigh/t1.mmv"))->size(),
              movie.size());
    EXPECT_EQ(app.servers()->requestCount(kTashvighAddress), 1);
}

}  // namespace
}  // namespace miraty::test
