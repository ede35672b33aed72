// What a hub shows on entry, worked out from storage, and what its buttons do.
#include <gtest/gtest.h>

#include <algorithm>

#include "hub_rig.h"

namespace miraty::test {
namespace {

class HubAvailability : public ::testing::Test {
  protected:
    // Nothing here downloads: a tap that lands on a download marker meets a closed server.
    static void SetUpTestSuite() {
        TestServers::Options options;
        options.startHttps = false;
        servers_ = new TestServers(options);
    }
    static void TearDownTestSuite() {
        delete servers_;
        servers_ = nullptr;
    }
    static TestServers* servers_;
};
TestServers* HubAvailability::servers_ = nullptr;

TEST_F(HubAvailability, NothingDownloadedShowsEveryDownloadMarkerAndOpensNoPage) {
    HubRig rig(*servers_);
    for (const catalogue::Subject& s : rig.catalogue().subjects()) {
        SCOPED_TRACE(s.hubLabel);
        rig.show(s.hubLabel);
        std::vector<catalogue::Lesson> rows = s.lessons;
        rows.insert(rows.end(), s.extras.begin(), s.extras.end());
        int shown = 0;
        for (const catalogue::Lesson& l : rows) {
            shown += rig.visible(l.downloadMarker()) ? 1 : 0;
            EXPECT_FALSE(rig.visible(l.progressMarker())) << l.progressMarker();
        }
        EXPECT_EQ(shown, static_cast<int>(rows.size()));
        for (const catalogue::Lesson& l : s.lessons) {
            rig.driver().tap(l.hubButton);
            EXPECT_EQ(rig.stage().currentLabel(), s.hubLabel) << l.hubButton;
        }
        for (const catalogue::Lesson& poem : s.extras)
            rig.driver().tap(poem.hubButton);
        EXPECT_TRUE(rig.openedMovies().empty());
    }
    rig.show("PLANET5");
    EXPECT_EQ(rig.hubs().lessonList("o_").size(), 12u);
    int markers = 0;
    for (int id :
         {511, 512, 513, 514, 515, 516, 517, 518, 519, 5110, 5111, 5112, 5115, 5116, 5117}) {
        markers += rig.visible("dl_" + std::to_string(id)) ? 1 : 0;
    }
    EXPECT_EQ(markers, 15);
}

struct ReadyCase {
    const char* hub;
    const char* present;  // under the storage root; "" for nothing
    bool asFile;
    const char* marker;
    const char* button;
    const char* page;  // the page the button opens, "" when it stays
    // The availability line of the present check path, "" when no check finds its path
    // (lesson 1 is settled without a check line of its own).
    const char* found;
};

TEST_F(HubAvailability, PresentCheckPathMakesTheLessonReady) {
    const std::string ext = catalogue::kDefaultMovieExtension;
    const std::vector<ReadyCase> cases = {
        {"PLANET5", "olum/f2", false, "dl_512", "o_f2", "p5_2", "fi: YES f2"},
        {"PLANET5", "", false, "dl_512", "o_f2", "", ""},
        {"PLANET5", "olum/f1", false, "dl_511", "o_f1", "p5_1", ""},
        {"PLANET8", "littlefox/lf_f7_a1.mmv", true, "dl_587", "lf_f7", "p8_7",
         "fi: YES lf_f7_a1.mmv"},
        {"PLANET3", "sher/sh_f3_a1.mmv", true, "dl_573", "sh_f3", "p3_3", "fi: YES sh_f3_a1.mmv"},
        {"PLANET6", "Riazi/f4", false, "dl_544", "r_f4", "p6_4", "fi: YES f4"},
        {"PLANET6", "riazi/f4", false, "dl_544", "r_f4", "", ""},
        {"PLANET2", "farsi/f13", false, "dl_5313", "ns_f13", "p2_13", "fi: YES f13"},
        {"PLANET4", "dikte/f17", false, "dl_5517", "d_f17", "p4_17", "fi: YES f17"},
        {"PLANET7", "ejtemai/f22", false, "dl_5222", "ej_f22", "p7_22", "fi: YES f22"},
        {"PLANET1", "qoran/f12", false, "dl_5612", "q_f12", "p1_12", "fi: YES f12"},
    };
    for (const ReadyCase& c : cases) {
        SCOPED_TRACE(std::string(c.hub) + " " + c.present);
        HubRig rig(*servers_);
        ASSERT_EQ(rig.ext(), ext);
        if (*c.present)
            rig.putInstalled(c.present, c.asFile);
        rig.show(c.hub);
        const bool ready = *c.page != '\0';
        EXPECT_EQ(rig.visible(c.marker), !ready);
        // Every other lesson of the hub is missing and checked: one "fi: NO" line each.
        const auto& lines = rig.trace();
        const auto count = [&](const std::string& prefix) {
            return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
                return line.rfind("[content] " + prefix, 0) == 0;
            });
        };
        const auto checked = rig.catalogue().subjectByHubLabel(c.hub)->lessons.size() - 1;
        const bool found = *c.found != '\0';
        EXPECT_EQ(count("fi: YES "), found ? 1 : 0);
        EXPECT_EQ(count("fi: NO"), static_cast<long>(checked) - (found ? 1 : 0));
        if (found) {
            EXPECT_NE(std::find(lines.begin(), lines.end(), std::string("[content] ") + c.found),
                      lines.end());
        }
        rig.driver().tap(c.button);
        EXPECT_EQ(rig.stage().currentLabel(), ready ? c.page : c.hub);
    }
}

TEST_F(HubAvailability, AnEmptyLessonFolderCountsAsReady) {
    HubRig rig(*servers_);
    rig.putInstalled("olum/f9", false);
    rig.show("PLANET5");
    EXPECT_FALSE(rig.visible("dl_519"));
    EXPECT_TRUE(rig.traced("fi: YES f9"));
    rig.driver().tap("o_f9");
    EXPECT_EQ(rig.stage().currentLabel(), "p5_9");
}

// A lesson without its manifest (installed before packs carried one, or the manifest lost) is
// never vouched for by its files as they are: it is taken back and offers its download, and
// once installed again it is held to the manifest its pack brought.
TEST_F(HubAvailability, ALessonWithoutAManifestIsTakenBackAndOffersItsDownload) {
    HubRig rig(*servers_);
    rig.putFile("olum/f4/o_f4_a1" + rig.ext(), "lesson movie");
    rig.putFile("olum/f4/sub/o_f4_i1" + rig.ext(), "exercise");
    rig.putFile("sher/sh_f3_a1" + rig.ext(), "poem");
    rig.show("PLANET5");
    EXPECT_TRUE(rig.visible("dl_514"));
    EXPECT_FALSE(rig.exists("olum/f4"));
    EXPECT_FALSE(rig.exists("olum/f4/manifest.sha256")) << "no manifest made from the files";
    rig.show("PLANET3");
    EXPECT_TRUE(rig.visible("dl_573"));
    EXPECT_FALSE(rig.exists("sher/sh_f3_a1" + rig.ext()));
    EXPECT_FALSE(rig.exists("sher/sh_f3_a1" + rig.ext() + ".manifest.sha256"));

    rig.putFile("olum/f4/o_f4_a1" + rig.ext(), "lesson movie");
    rig.putInstalled("olum/f4", false);
    rig.show("PLANET5");
    EXPECT_FALSE(rig.visible("dl_514"));
    rig.putFile("olum/f4/o_f4_a1" + rig.ext(), "lesson movie, longer now");
    rig.show("PLANET5");
    EXPECT_TRUE(rig.visible("dl_514")) << "held to its manifest";
    EXPECT_FALSE(rig.exists("olum/f4"));
}

TEST_F(HubAvailability, SciencePoemPlaysOnlyWhenItsMovieIsStored) {
    HubRig rig(*servers_);
    rig.show("PLANET5");
    rig.driver().tap("sh_olum2");
    EXPECT_TRUE(rig.openedMovies().empty());

    rig.putInstalled("olum/sher/sh_olum2" + rig.ext(), true);
    rig.show("PLANET5");
    EXPECT_FALSE(rig.visible("dl_5116"));
    EXPECT_TRUE(rig.visible("dl_5115"));
    rig.driver().tap("sh_olum2");
    ASSERT_EQ(rig.openedMovies().size(), 1u);
    EXPECT_EQ(rig.openedMovies()[0].path, "orvane/miraty/olum/sher/sh_olum2" + rig.ext());
    EXPECT_EQ(rig.openedMovies()[0].testId, "");
    EXPECT_FALSE(rig.openedMovies()[0].seekBar);
}

TEST_F(HubAvailability, MissingLessonsOfPersianAndDictationAddressNothing) {
    HubRig rig(*servers_);
    for (const char* hub : {"PLANET2", "PLANET4"}) {
        rig.show(hub);
        for (int id : {537, 5312, 557, 5512}) {
            const std::string id_ = std::to_string(id);
            EXPECT_EQ(rig.stage().item("dl_" + id_), nullptr) << hub << " " << id;
            EXPECT_EQ(rig.stage().item("prog_" + id_), nullptr) << hub << " " << id;
            rig.library().downloadStarted(id, nullptr);
        }
        for (const catalogue::Lesson& l : rig.catalogue().subjectByHubLabel(hub)->lessons) {
            EXPECT_TRUE(rig.visible(l.downloadMarker())) << l.downloadMarker();
            EXPECT_FALSE(rig.visible(l.progressMarker())) << l.progressMarker();
        }
    }
    EXPECT_EQ(rig.catalogue().lessonById(537), nullptr);
    EXPECT_EQ(rig.catalogue().lessonById(5512), nullptr);
}

TEST_F(HubAvailability, MarkerChangesReachOnlyTheShownHubsOwnMarkers) {
    HubRig rig(*servers_);
    rig.show("PLANET7");
    // A science lesson's state changing on the social studies hub changes nothing there; one of
    // its own lessons' does.
    rig.library().downloadStarted(512, nullptr);
    for (const catalogue::Lesson& l : rig.catalogue().subjectByHubLabel("PLANET7")->lessons) {
        EXPECT_TRUE(rig.visible(l.downloadMarker()));
        EXPECT_FALSE(rig.visible(l.progressMarker()));
    }
    rig.library().downloadStarted(522, nullptr);
    EXPECT_FALSE(rig.visible("dl_522"));
    EXPECT_TRUE(rig.visible("prog_522"));
    rig.library().downloadFailed(522);
    EXPECT_TRUE(rig.visible("dl_522"));
    EXPECT_FALSE(rig.visible("prog_522"));
    // Entering the hub works every lesson out from storage again: a download that has not
    // put its pack in place yet shows as not downloaded.
    rig.show("maina");
    rig.library().downloadStarted(522, nullptr);
    rig.show("PLANET7");
    EXPECT_TRUE(rig.visible("dl_522"));
    EXPECT_FALSE(rig.visible("prog_522"));
    EXPECT_EQ(rig.library().state(522), content::LessonState::NotInstalled);
}

TEST_F(HubAvailability, BackLeavesForTheMainMenuOnTheHubsPlanet) {
    HubRig rig(*servers_);
    rig.show("PLANET3");
    rig.driver().tap("back");
    EXPECT_EQ(rig.stage().currentLabel(), "maina");
    EXPECT_EQ(rig.carousel().index, 2) << "the carousel comes back on planet 3";
}

}  // namespace
}  // namespace miraty::test
