// Lesson pack downloads from the loopback download server, seen on the hub and on storage.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "content/message_box.h"
#include "devserver/static_files.h"
#include "hub_rig.h"
#include "platform/trace.h"
#include "support/small_storage.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;
// The same string serves as the path held, cut or replaced on the server, as the key of the pack's
// digest in the deployment, and as the path whose requests are counted.
constexpr const char* kF2 = "/kalvenor/miraty/olum/f2.zip";

// Gives each test running servers and an app started against them. A test that needs other options
// replaces the rig, and the servers too where they must differ.
class PackDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        servers_ = std::make_unique<TestServers>();
        rig_ = std::make_unique<HubRig>(*servers_);
    }
    void TearDown() override {
        // The app was given the servers' address, so it goes before they do.
        rig_.reset();
        servers_.reset();
    }
    // Files and folders below the subject folder, relative to it.
    std::vector<std::string> listing(const std::string& folder) {
        // A missing folder gives an empty list rather than an error. Directory iteration has no
        // fixed order, so the result is sorted to be compared with a written-out list.
        std::vector<std::string> out;
        const fs::path root(rig_->stored(folder));
        if (!fs::exists(root))
            return out;
        for (const auto& e : fs::recursive_directory_iterator(root)) {
            out.push_back(fs::relative(e.path(), root).string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    std::unique_ptr<TestServers> servers_;
    std::unique_ptr<HubRig> rig_;
};

// A device whose deployment names no download server (a new install before the school sets it
// up): a lesson's marker says the lesson is not available and nothing is tried.
TEST_F(PackDownload, WithoutADownloadServerALessonIsNotAvailableAndNothingIsTried) {
    HubRig::Options options;
    options.deployment = servers_->deployment();
    options.deployment->downloadServer.clear();
    // The deployment is handed over when the app is built, so changing it takes a new rig. The old
    // one is dropped first, as a plain assignment would build the second app while the first still
    // exists.
    rig_.reset();
    rig_ = std::make_unique<HubRig>(*servers_, options);
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    EXPECT_TRUE(rig_->visible("msg_box"));
    EXPECT_EQ(rig_->messageText(), content::kNotSetUpMessage);
    EXPECT_TRUE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));
    EXPECT_TRUE(rig_->traced("lesson 512 not available: no download server"));
    EXPECT_FALSE(rig_->traced("An error occured"));
    rig_->driver().advance(content::kMessageMs);
    EXPECT_FALSE(rig_->visible("msg_box"));
    EXPECT_EQ(servers_->requestCount(kF2), 0);
    EXPECT_EQ(rig_->downloads().running(), 0u);
}

TEST_F(PackDownload, UnreachableServerShowsTheNoConnectionMessageAndKeepsTheMarker) {
    TestServers::Options closed;
    // Nothing then answers over HTTPS. The old rig has to go before the servers are replaced,
    // because it still refers to them.
    closed.startHttps = false;
    rig_.reset();
    servers_ = std::make_unique<TestServers>(closed);
    rig_ = std::make_unique<HubRig>(*servers_);
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->driver().processUntil([&] { return rig_->visible("msg_box"); }, 20000));
    EXPECT_EQ(rig_->messageText(), content::kNoConnectionMessage);
    EXPECT_TRUE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));
    // The clock is manual, so the message's life can be tested at its edge: still shown 100 ms
    // before the end, and gone once those last 100 ms have passed.
    rig_->driver().advance(content::kMessageMs - 100);
    EXPECT_TRUE(rig_->visible("msg_box"));
    rig_->driver().advance(100);
    EXPECT_FALSE(rig_->visible("msg_box"));
    EXPECT_EQ(rig_->messageText(), "");
    EXPECT_EQ(servers_->requestCount(kF2), 0);
    EXPECT_TRUE(rig_->waitForDownloads());
}

TEST_F(PackDownload, ScienceLessonTwoInstallsAndOpensItsPage) {
    // Holding the answer keeps the download at a point where the progress marker can be observed.
    // The path has to be released before waiting for the downloads to end, or that wait would run
    // into its time limit.
    servers_->holdPath(kF2);
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitVisible("prog_512"));
    EXPECT_FALSE(rig_->visible("dl_512"));
    rig_->driver().tap("o_f2");  // downloading: does nothing
    EXPECT_EQ(rig_->stage().currentLabel(), "PLANET5");

    servers_->releasePath(kF2);
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_FALSE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));
    EXPECT_FALSE(rig_->visible("msg_box"));
    EXPECT_TRUE(fs::is_directory(rig_->stored("olum/f2")));
    // A sample of the movies in the pack, enough to show that the entries landed under the
    // lesson's own folder.
    for (const char* movie : {"o_f2_a1", "o_f2_i1", "o_f2_i3", "o_f2_az3"}) {
        EXPECT_TRUE(rig_->exists(std::string("olum/f2/") + movie + rig_->ext())) << movie;
    }
    EXPECT_FALSE(rig_->exists("olum/f2.zip"));
    EXPECT_TRUE(rig_->traced("The file is written."));
    EXPECT_TRUE(rig_->traced("DIR  --->f2/"));
    EXPECT_TRUE(rig_->traced("FILE --->f2/o_f2_a1" + rig_->ext() + "("));
    EXPECT_FALSE(rig_->traced("An error occured"));

    rig_->driver().tap("o_f2");
    EXPECT_EQ(rig_->stage().currentLabel(), "p5_2");
}

// The lesson library follows the download: downloading once the server answered, ready once
// the pack is in place; a transfer cut short leaves the lesson not installed, with the part it
// got kept for the next download to continue.
TEST_F(PackDownload, TheLessonsStateFollowsTheDownloadAndACutOneKeepsItsPart) {
    servers_->holdPath(kF2);
    rig_->show("PLANET5");
    EXPECT_EQ(rig_->library().state(512), content::LessonState::NotInstalled);
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitVisible("prog_512"));
    EXPECT_EQ(rig_->library().state(512), content::LessonState::Downloading);
    // The progress pointer is set while the lesson is downloading and must be null again after the
    // cut transfer further down, so a reader of the status has to allow for null.
    EXPECT_NE(rig_->library().status(512).progress, nullptr);
    servers_->releasePath(kF2);
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_EQ(rig_->library().state(512), content::LessonState::Ready);

    // Lesson 513 is used for the cut because 512 is already installed by now and its download
    // marker is gone.
    servers_->cutPath("/kalvenor/miraty/olum/f3.zip");
    ASSERT_TRUE(rig_->driver().tap("dl_513"));
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_EQ(rig_->library().state(513), content::LessonState::NotInstalled);
    EXPECT_EQ(rig_->library().status(513).progress, nullptr);
    EXPECT_TRUE(rig_->visible("dl_513"));
    EXPECT_FALSE(rig_->visible("prog_513"));
    EXPECT_FALSE(rig_->exists("olum/f3"));
    EXPECT_TRUE(rig_->exists("olum/f3.zip:part")) << "the part the transfer got is kept";
    rig_->driver().tap("o_f3");
    EXPECT_EQ(rig_->stage().currentLabel(), "PLANET5");
}

TEST_F(PackDownload, SciencePoemLandsAsOneMovieInItsFolder) {
    const std::string movie = "sh_olum1" + rig_->ext();
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_5115"));
    // The wait accepts either sign, the progress marker or the end of the download. A transfer
    // that finishes before the marker is ever observed would leave a wait for the marker alone
    // hanging until its limit.
    ASSERT_TRUE(rig_->driver().processUntil(
        [&] { return rig_->visible("prog_5115") || rig_->downloads().running() == 0; }, 20000));
    ASSERT_TRUE(rig_->waitForDownloads());
    // The movie and, beside it, the manifest of what the pack brought.
    EXPECT_EQ(listing("olum"), (std::vector<std::string>{"sher", "sher/" + movie,
                                                         "sher/" + movie + ".manifest.sha256"}));
    EXPECT_FALSE(rig_->visible("dl_5115"));
    EXPECT_FALSE(rig_->visible("prog_5115"));
    // The archive is named after the whole movie file, extension included, so the path ends in the
    // movie's extension followed by ".zip".
    EXPECT_EQ(servers_->requestCount("/kalvenor/miraty/olum/sher/" + movie + ".zip"), 1);
    rig_->driver().tap("sh_olum1");
    ASSERT_EQ(rig_->openedMovies().size(), 1u);
    EXPECT_EQ(rig_->openedMovies()[0].path, "orvane/miraty/olum/sher/" + movie);
}

// Serves these bytes at path, with their digest in the deployment the rig gives the app.
void serveTrusted(TestServers& servers, HubRig::Options& options, const std::string& path,
                  const std::string& bytes) {
    servers.servePath(path, bytes);
    // The first call starts from the servers' own deployment. Later calls find it set and add to
    // it, so several paths can be served for one rig.
    if (!options.deployment)
        options.deployment = servers.deployment();
    // With the matching digest in place even junk passes the digest check, so the failure under
    // test has to come from a later step, such as opening the archive or checking its entry names.
    options.deployment->digests[path] = sha256Hex(bytes);
}

// One way for a download to go wrong. The arranging function runs before the app exists, because
// the deployment is fixed when the app is built, whereas the file in the way is put after the
// start-up.
struct FailureCase {
    const char* name;
    // The servers and the rig's options (the deployment the app is given), before the app.
    std::function<void(TestServers&, HubRig::Options&)> arrange;
    const char* inTheWay = "";  // a file put under the storage root once the app runs
};

// Whatever the cause, the user must see the same thing: the error message, the download marker
// back, and no lesson folder or archive on storage. Each case gets its own servers, so a path
// spoiled for one does not affect the next.
TEST(PackDownloadFailures, EndLikeATransferErrorWithNothingLeft) {
    const std::string ext = catalogue::kDefaultMovieExtension;
    const std::vector<FailureCase> cases = {
        {"transfer cut half-way", [](TestServers& s, HubRig::Options&) { s.cutPath(kF2); }},
        {"server error", [](TestServers& s, HubRig::Options&) { s.failPath(kF2, 500); }},
        {"digest mismatch", [](TestServers& s, HubRig::Options&) { s.corruptPath(kF2); }},
        {"no expected digest",
         [](TestServers& s, HubRig::Options& o) {
             o.deployment = s.deployment();
             // The pack itself is served unchanged here. Without an entry for its path the app has
             // nothing to compare it with and must refuse it.
             o.deployment->digests.erase(kF2);
         }},
        {"entry climbs out",
         [&](TestServers& s, HubRig::Options& o) {
             // From "f2/" the two steps up lead one level above the folder being unpacked into.
             // Unpacked in "olum" the file would land in the storage root, and unpacked in a
             // staging folder below "olum" it would land in "olum". Both places are looked at
             // after the download.
             serveTrusted(s, o, kF2,
                          zipArchive({{"f2/", ""},
                                      {"f2/o_f2_a1" + ext, "movie"},
                                      {"f2/../../escaped" + ext, "out"}}));
         }},
        {"not an archive",
         [](TestServers& s, HubRig::Options& o) { serveTrusted(s, o, kF2, "PK junk"); }},
        // A name no file system here can hold refuses the archive like a malformed one.
        {"entry name too long for this storage",
         [&](TestServers& s, HubRig::Options& o) {
             // The long name has 300 letters plus the extension, above the 255 that common file
             // systems allow for one name.
             serveTrusted(s, o, kF2,
                          zipArchive({{"f2/", ""},
                                      {"f2/o_f2_a1" + ext, "movie"},
                                      {"f2/" + std::string(300, 'n') + ext, "long"}}));
         }},
        {"entry named like the installed lesson's manifest",
         [&](TestServers& s, HubRig::Options& o) {
             // The manifest's name belongs to the installer, so a pack bringing an entry of that
             // name is refused even though its digest matches.
             serveTrusted(s, o, kF2,
                          zipArchive({{"f2/", ""},
                                      {"f2/o_f2_a1" + ext, "movie"},
                                      {"f2/manifest.sha256", "forged"}}));
         }},
        {"archive cannot be written", [](TestServers&, HubRig::Options&) {},
         "olum/f2.zip:part/in_the_way"},
    };
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestServers servers;
        HubRig::Options options;
        c.arrange(servers, options);
        HubRig rig(servers, options);
        // The archives above were built with the default extension before any rig existed, so the
        // app has to use the same one for the cases to mean what they say.
        ASSERT_EQ(rig.ext(), ext);
        // Putting a file below "olum/f2.zip:part" makes a folder of that name, and the app can
        // then no longer open a file there for the archive.
        if (*c.inTheWay)
            rig.putFile(c.inTheWay);
        rig.show("PLANET5");
        ASSERT_TRUE(rig.driver().tap("dl_512"));
        ASSERT_TRUE(rig.waitForDownloads());
        EXPECT_TRUE(rig.visible("dl_512"));
        EXPECT_FALSE(rig.visible("prog_512"));
        EXPECT_TRUE(rig.visible("msg_box"));
        EXPECT_EQ(rig.messageText(), content::kDownloadErrorMessage);
        EXPECT_TRUE(rig.traced("An error occured: "));
        rig.driver().advance(content::kMessageMs);
        EXPECT_FALSE(rig.visible("msg_box"));
        EXPECT_FALSE(rig.exists("olum/f2"));
        EXPECT_FALSE(rig.exists("olum/f2.zip"));
        EXPECT_FALSE(rig.exists("escaped" + rig.ext()));
        EXPECT_FALSE(rig.exists("olum/escaped" + rig.ext()));
    }
}

TEST_F(PackDownload, AWriteFailingWhilePuttingThePackInPlaceTakesBackWhatItAdded) {
    // A folder where the pack's third movie goes keeps it from being put in place.
    const std::string ext = rig_->ext();
    // Two movies come before the blocked one, the second in a subfolder of its own, so there is a
    // file and a newly made folder to take back by the time the third one fails.
    const std::string zip = zipArchive({{"f3/", ""},
                                        {"f3/o_f3_a1" + ext, "first"},
                                        {"f3/deep/o_f3_i1" + ext, "second"},
                                        {"f3/o_f3_i2" + ext, "third"}});
    const std::string path = "/kalvenor/miraty/olum/f3.zip";
    HubRig::Options options;
    serveTrusted(*servers_, options, path, zip);
    rig_.reset();
    rig_ = std::make_unique<HubRig>(*servers_, options);
    rig_->putFile("olum/f3/o_f3_i2" + rig_->ext() + "/in_the_way", "mine");
    rig_->putFile("olum/f3/kept.txt", "mine");
    // Called after both files are put, so that the manifest covers them and the lesson counts as
    // installed before the download starts.
    rig_->putInstalled("olum/f3", false);
    rig_->show("PLANET5");
    // Started directly on the downloads instead of through a hub marker, since the lesson is
    // already installed.
    rig_->downloads().startDownload(servers_->downloadServer() + path, 513, "olum", "f3.zip");
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_TRUE(rig_->traced("An error occured: "));
    // The expected listing has neither the first movie nor the "deep" folder: both were added by
    // the failed install and must be gone, while the files that were there before remain.
    const std::string blocked = "f3/o_f3_i2" + rig_->ext();
    // The lesson installed before stays as it was, its manifest too.
    EXPECT_EQ(listing("olum"), (std::vector<std::string>{"f3", "f3/kept.txt", "f3/manifest.sha256",
                                                         blocked, blocked + "/in_the_way"}));
}

TEST_F(PackDownload, LeavingTheHubDuringADownloadAndComingBack) {
    servers_->holdPath(kF2);
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitVisible("prog_512"));
    rig_->show("maina");
    rig_->show("PLANET5");
    // Showing the hub again works the markers out from storage, where nothing is installed yet.
    // The lesson therefore offers its download again although the first one is still held by the
    // server.
    EXPECT_TRUE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));

    rig_->show("maina");
    servers_->releasePath(kF2);
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_TRUE(rig_->exists("olum/f2/o_f2_a1" + rig_->ext()));
    EXPECT_FALSE(rig_->exists("olum/f2.zip"));
    rig_->show("PLANET5");
    EXPECT_FALSE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));
}

TEST_F(PackDownload, ADownloadEndingAfterItsHubWasShownAgainMakesTheLessonReadyThere) {
    servers_->holdPath(kF2);
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitVisible("prog_512"));
    rig_->show("maina");
    rig_->show("PLANET5");
    // The hub has forgotten the running download at this point and its lesson page does not open.
    // The end of the download must still reach the hub on show, without it being shown once more.
    EXPECT_TRUE(rig_->visible("dl_512"));
    rig_->driver().tap("o_f2");
    EXPECT_EQ(rig_->stage().currentLabel(), "PLANET5");
    servers_->releasePath(kF2);
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_FALSE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));
    rig_->driver().tap("o_f2");
    EXPECT_EQ(rig_->stage().currentLabel(), "p5_2");
}

TEST_F(PackDownload, CompletionWhileAnotherHubIsShownChangesNothingThere) {
    servers_->holdPath(kF2);
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitVisible("prog_512"));
    rig_->show("PLANET7");
    const catalogue::Subject& social = *rig_->catalogue().subjectByHubLabel("PLANET7");
    servers_->releasePath(kF2);
    ASSERT_TRUE(rig_->waitForDownloads());
    // No social lesson is installed, so each must keep its download marker and show no progress
    // when the science pack finishes.
    for (const catalogue::Lesson& l : social.lessons) {
        EXPECT_TRUE(rig_->visible(l.downloadMarker())) << l.downloadMarker();
        EXPECT_FALSE(rig_->visible(l.progressMarker())) << l.progressMarker();
    }
    EXPECT_FALSE(rig_->visible("msg_box"));
    EXPECT_EQ(rig_->stage().currentLabel(), "PLANET7");
    EXPECT_TRUE(rig_->exists("olum/f2"));
}

TEST_F(PackDownload, DownloadingAgainReplacesSameNamedFilesAndKeepsTheOthers) {
    const std::string movie = "olum/f2/o_f2_a1" + rig_->ext();
    rig_->putFile(movie, "old bytes");
    rig_->putFile("olum/f2/notes.txt", "mine");
    // Makes the lesson count as installed with the old movie and the notes, which is why its
    // marker is hidden when the hub is shown.
    rig_->putInstalled("olum/f2", false);
    rig_->show("PLANET5");
    EXPECT_FALSE(rig_->visible("dl_512"));
    rig_->downloads().startDownload(servers_->downloadServer() + kF2, 512, "olum", "f2.zip");
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_FALSE(rig_->traced("An error occured"));
    EXPECT_NE(rig_->readFile(movie), "old bytes");
    // A missing file also reads as an empty string, which differs from the old bytes, so the check
    // above would pass without any movie. This one demands that there is content.
    EXPECT_FALSE(rig_->readFile(movie).empty());
    EXPECT_EQ(rig_->readFile("olum/f2/notes.txt"), "mine");
    EXPECT_FALSE(rig_->exists("olum/f2.zip"));
}

// The install (archive named, entries unpacked, put in place) runs off the event thread, so
// display updates go on meanwhile; the lesson's marker changes only once it has ended.
TEST_F(PackDownload, TheInstallRunsOffTheEventThread) {
    const std::thread::id eventThread = std::this_thread::get_id();
    std::mutex mutex;
    std::vector<std::pair<std::string, bool>> lines;  // line, on the event thread
    // Lines arrive from the event thread and from the installing thread, so the list is guarded by
    // a mutex. The thread is compared inside the sink because the sink runs on the thread that
    // wrote the line.
    setTraceSink([&](std::string_view, std::string_view line) {
        std::lock_guard lock(mutex);
        lines.emplace_back(line, std::this_thread::get_id() == eventThread);
    });
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitForDownloads());
    // The sink refers to locals of this test, so it has to be taken out before they go. The list
    // is read without the lock only after this.
    setTraceSink(nullptr);
    EXPECT_TRUE(rig_->exists("olum/f2/o_f2_a1" + rig_->ext()));
    EXPECT_FALSE(rig_->visible("prog_512"));
    int installLines = 0;
    for (const auto& [line, onEventThread] : lines) {
        if (line == "The file is written." || line.rfind("FILE --->", 0) == 0 ||
            line.rfind("placing ", 0) == 0 || line.rfind("removing archive ", 0) == 0) {
            ++installLines;
            EXPECT_FALSE(onEventThread) << line;
        }
    }
    // Guards against passing with nothing checked: if the texts of the lines changed, the loop
    // would match none of them and find no fault.
    EXPECT_GE(installLines, 4);
}

TEST_F(PackDownload, SeveralDownloadsAtOnceAndTheSamePackTwice) {
    rig_->show("PLANET5");
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->driver().tap("dl_512"));  // before the probe has answered
    ASSERT_TRUE(rig_->driver().tap("dl_513"));
    ASSERT_TRUE(rig_->driver().tap("dl_5116"));
    // Counts downloads and not lessons: two for 512, one for 513 and one for 5116.
    EXPECT_EQ(rig_->downloads().running(), 4u);
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_FALSE(rig_->traced("An error occured"));
    // The second tap is a download of its own and fetches the pack again. Both install into the
    // same folder, and neither may make the other fail.
    EXPECT_EQ(servers_->requestCount(kF2), 2);
    for (const char* id : {"512", "513", "5116"}) {
        EXPECT_FALSE(rig_->visible(std::string("dl_") + id)) << id;
        EXPECT_FALSE(rig_->visible(std::string("prog_") + id)) << id;
    }
    EXPECT_TRUE(rig_->exists("olum/f2/o_f2_a1" + rig_->ext()));
    EXPECT_TRUE(rig_->exists("olum/f3/o_f3_a1" + rig_->ext()));
    EXPECT_TRUE(rig_->exists("olum/sher/sh_olum2" + rig_->ext()));
    for (const char* archive : {"olum/f2.zip", "olum/f3.zip", "olum/sher/sh_olum2.mmv.zip"}) {
        EXPECT_FALSE(rig_->exists(archive)) << archive;
    }
}

// How far this process's memory rose above its level at construction, at the peak: the peak
// resident size (VmHWM, reset first). Under AddressSanitizer, whose quarantine keeps every
// freed block resident for a while, the peak of the live heap instead, sampled each millisecond.
#if defined(__SANITIZE_ADDRESS__)
// The live heap, from the AddressSanitizer runtime (declared here: GCC ships no header for it).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

// Made just before the work to be measured and read just after it. Both variants offer bytes(), so
// the test is the same with and without AddressSanitizer.
class PeakMemoryGrowth {
  public:
#if defined(__SANITIZE_ADDRESS__)
    // The sampler is the last member declared, so the thread starts when the starting level, the
    // peak and the stop flag are already set.
    PeakMemoryGrowth() : before_(liveHeap()), peak_(before_), sampler_([this] { sample(); }) {}
    ~PeakMemoryGrowth() {
        stop();
    }
    long long bytes() {
        stop();
        return peak_ - before_;
    }

  private:
    static long long liveHeap() {
        return static_cast<long long>(__sanitizer_get_current_allocated_bytes());
    }
    void sample() {
        while (!done_) {
            // The sampling thread alone writes the peak after construction, so loading and storing
            // it in separate steps loses no update. It is atomic because bytes() reads it from
            // another thread.
            peak_ = std::max<long long>(peak_, liveHeap());
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Called by bytes() and again by the destructor. The joinable() check makes the second call
    // harmless, and the join has to happen before the thread member is destroyed, as destroying a
    // joinable thread ends the program.
    void stop() {
        done_ = true;
        if (sampler_.joinable())
            sampler_.join();
    }
    long long before_;
    std::atomic<long long> peak_;
    std::atomic<bool> done_ = false;
    std::thread sampler_;
#else
    PeakMemoryGrowth() {
        // Writing 5 to this file resets the kernel's peak resident size to the current size. The
        // temporary stream closes at the end of the statement, so the reset has taken effect
        // before the starting level is read.
        std::ofstream("/proc/self/clear_refs") << "5";
        before_ = peakResident();
    }
    long long bytes() const {
        return peakResident() - before_;
    }

  private:
    static long long peakResident() {
        std::ifstream in("/proc/self/status");
        for (std::string line; std::getline(in, line);) {
            // The label is 6 characters long. stoll skips the blanks after it and stops before the
            // unit, so "VmHWM:   2048 kB" gives 2048, times 1024 is 2097152 bytes.
            if (line.rfind("VmHWM:", 0) == 0)
                return std::stoll(line.substr(6)) * 1024;
        }
        return 0;
    }
    long long before_ = 0;
#endif
};

TEST_F(PackDownload, ABodyWithoutALengthStopsAtTheMaximumWithMemoryBounded) {
    // 2 MiB is 2097152 bytes, the number the error line must name. The body is 32 times as large.
    constexpr std::int64_t kMax = 2 * 1024 * 1024;
    std::string body(64 * 1024 * 1024, '\0');
    for (std::size_t i = 0; i < body.size(); i += 4096)
        body[i] = static_cast<char>(i / 4096);
    servers_->servePath(kF2, std::move(body));
    // Without a length the app cannot refuse the transfer up front and has to count the bytes as
    // they come.
    servers_->unsizedPath(kF2);
    rig_.reset();
    HubRig::Options options;
    options.limits.maxDownloadBytes = kMax;
    rig_ = std::make_unique<HubRig>(*servers_, options);
    rig_->show("PLANET5");
    // Created after the body was handed to the servers and the app was started, so the 64 MiB held
    // for serving are part of the starting level and not of the growth.
    PeakMemoryGrowth memory;
    ASSERT_TRUE(rig_->driver().tap("dl_512"));
    ASSERT_TRUE(rig_->waitForDownloads());
    EXPECT_TRUE(rig_->traced("An error occured: the transfer is larger than 2097152 bytes"));
    EXPECT_TRUE(rig_->visible("dl_512"));
    EXPECT_FALSE(rig_->visible("prog_512"));
    EXPECT_EQ(rig_->messageText(), content::kDownloadErrorMessage);
    EXPECT_FALSE(rig_->exists("olum/f2.zip"));
    EXPECT_LT(memory.bytes(), 24ll * 1024 * 1024);  // far below the 64 MiB body
}

// What an app that ended during an extraction left beside a lesson, found when its hub is shown.
TEST(PackDownloadLeftovers, AreFinishedOrRemovedWhenTheHubIsShown) {
    // The real sample pack, whose digest the servers' deployment is expected to know, so an
    // archive left on storage can be checked against it without a download.
    const std::string pack =
        *devserver::readWholeFile(sampleContentDir() + "/kalvenor/miraty/olum/f2.zip");
    struct Case {
        const char* name;
        std::string archive;  // left at olum/f2.zip; empty: none
        bool ready;           // the lesson counts as ready afterwards
    };
    std::string damaged = pack;
    // Flipping bits with a nonzero mask is certain to change the byte. The archive keeps its
    // length, so its size gives nothing away and only the content differs.
    damaged[damaged.size() / 2] ^= 0x5a;
    const std::vector<Case> cases = {
        {"archive with its digest", pack, true},
        {"archive failing its digest", damaged, false},
        {"staging folder alone", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestServers servers;
        HubRig rig(servers);
        if (!c.archive.empty())
            rig.putFile("olum/f2.zip", c.archive);
        // All leftovers are put after the start-up and before the hub is shown, because showing
        // the hub is what clears them up.
        rig.putFile("olum/f2.zip:staging/f2/o_f2_a1" + rig.ext(), "half");
        rig.putFile("olum/f2.zip:part", "an archive cut short");
        rig.putFile("olum/f2/o_f2_a1" + rig.ext(), "left by an older version");
        // Without an archive the movie is written once more, now empty, as putFile replaces what
        // was there.
        if (c.archive.empty())
            rig.putFile("olum/f2/o_f2_a1" + rig.ext(), "");
        rig.show("PLANET5");
        EXPECT_FALSE(rig.exists("olum/f2.zip"));
        EXPECT_FALSE(rig.exists("olum/f2.zip:staging"));
        EXPECT_FALSE(rig.exists("olum/f2.zip:part"));
        if (c.ready) {
            EXPECT_FALSE(rig.visible("dl_512"));
            // The test never put this movie there, so it can only have come from the archive.
            // Together with the replaced first movie it shows that the interrupted install was
            // carried through.
            EXPECT_EQ(rig.readFile("olum/f2/o_f2_i1" + rig.ext()).size() > 0, true);
            EXPECT_NE(rig.readFile("olum/f2/o_f2_a1" + rig.ext()), "left by an older version");
        } else if (!c.archive.empty()) {
            EXPECT_TRUE(rig.visible("dl_512"));
            EXPECT_FALSE(rig.exists("olum/f2"));
        }
        // The lesson was finished or discarded from what lay on storage, with no request for the
        // pack.
        EXPECT_EQ(servers.requestCount(kF2), 0);
    }
}

// Storage without room for a lesson: nothing of the pack is left and the marker comes back.
TEST(PackDownloadFullStorage, LeavesNothingOfThePackAndBringsTheMarkerBack) {
    struct Case {
        const char* name;
        std::string movie;  // the one movie of the served f2 pack
    };
    // Bytes that compression cannot shrink: 768 KiB of them stay above the 512 KiB of storage even
    // when packed. The 4 MiB of one letter pack into very little, so there the archive fits and
    // its content does not.
    std::string noise(768 * 1024, '\0');
    std::uint32_t x = 7;
    for (char& ch : noise) {
        // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run. Starting
        // from 7 the first value is 3429651764, whose top byte is 204. The top byte is taken
        // because the low bits of such a generator repeat after a short period.
        x = x * 1103515245u + 12345u;
        ch = static_cast<char>(x >> 24);
    }
    const std::vector<Case> cases = {
        {"the content has no room", std::string(4 * 1024 * 1024, 'm')},
        {"the archive has no room", noise},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the servers and the rig, so it is destroyed after them and the app is
        // gone before its storage is.
        SmallStorage storage(512 * 1024);
        if (!storage.ok())
            GTEST_SKIP() << "no small file system can be mounted here";
        TestServers servers;
        const std::string ext = catalogue::kDefaultMovieExtension;
        // "g/../f2/" comes down to "f2/". Should unpacking make a folder "g" on the way, it would
        // show up among the paths left.
        const std::string zip = zipArchive({{"g/../f2/", ""}, {"g/../f2/o_f2_a1" + ext, c.movie}});
        HubRig::Options options;
        options.storageDir = storage.path();
        serveTrusted(servers, options, kF2, zip);
        HubRig rig(servers, options);
        ASSERT_EQ(rig.ext(), ext);
        // Collects whatever lies below the storage root. Taken before and after the download, the
        // two sets differ by what the failed install left behind.
        const auto paths = [&] {
            std::set<std::string> found;
            for (const auto& e : fs::recursive_directory_iterator(rig.stored("")))
                found.insert(e.path().string());
            return found;
        };
        const std::set<std::string> before = paths();  // what the app put there (shared packs)
        rig.show("PLANET5");
        ASSERT_TRUE(rig.driver().tap("dl_512"));
        ASSERT_TRUE(rig.waitForDownloads());
        EXPECT_TRUE(rig.visible("dl_512"));
        EXPECT_FALSE(rig.visible("prog_512"));
        EXPECT_EQ(rig.messageText(), content::kDownloadErrorMessage);
        EXPECT_TRUE(rig.traced("An error occured: "));
        std::vector<std::string> left;
        for (const std::string& path : paths()) {
            if (!before.count(path))
                left.push_back(path);
        }
        // One new folder may remain, but a file or a second path fails the check. The message is
        // put together only on failure, when the list has at least one entry, so reading the first
        // is valid.
        EXPECT_TRUE(left.empty() || (left.size() == 1 && fs::is_directory(left[0])))
            << left.size() << " paths left, first " << left[0];
    }
}

}  // namespace
}  // namespace miraty::test
