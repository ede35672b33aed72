// Each lesson's state in the lesson library: worked out from what lies on storage, and changed
// by the downloads' events; every change heard by the listeners.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "content/lesson_library.h"
#include "content/lesson_manifest.h"
#include "platform/files.h"
#include "support/installed_packs.h"
#include "support/test_servers.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;
using content::LessonState;

class LessonLibraryTest : public ::testing::Test {
  public:
    // The members are built in the order they are declared, and each later one leans on an earlier
    // one: the files need the storage folder, and the library needs both the files and the
    // catalogue. The slash is added because stored() simply joins the strings.
    LessonLibraryTest()
        : storage_(makeTemporaryDir("miraty-library") + "/"),
          files_(platform::Directories{"", storage_, {}}),
          catalogue_(catalogue::kDefaultMovieExtension),
          library_(files_, catalogue_) {}
    ~LessonLibraryTest() override {
        // The overload with an error code reports a failed removal there instead of throwing,
        // which matters inside a destructor.
        std::error_code ignored;
        fs::remove_all(storage_, ignored);
    }

    std::string stored(const std::string& underRoot) const {
        return storage_ + catalogue::kStorageRoot + underRoot;
    }
    void put(const std::string& underRoot, const std::string& bytes = "bytes") const {
        const fs::path path(stored(underRoot));
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }
    // Dereferenced without a check, so the id must be one the catalogue knows.
    const catalogue::Lesson& lesson(int id) const { return *catalogue_.lessonById(id); }

    std::string storage_;
    platform::Files files_;
    catalogue::Catalogue catalogue_;
    content::LessonLibrary library_;
};

// One arrangement of the storage and what the library must make of it. The state is expected both
// as the result of check() and from state() afterwards.
struct DiskCase {
    const char* name;
    int lessonId;
    std::function<void(LessonLibraryTest&)> arrange;
    LessonState state;
    const char* gone;  // under the storage root: taken back by the check; "" for none
};

// Covers folder lessons and single-file lessons. A folder carries its manifest inside, a file has
// it beside it, and in both forms the content must agree with the manifest for the lesson to be
// ready. What does not agree is removed from storage by the check itself.
TEST_F(LessonLibraryTest, AStateFromWhatLiesOnStorage) {
    const std::string ext = catalogue::kDefaultMovieExtension;
    // The last argument tells the manifest writer whether the lesson is a folder (true) or a
    // single file (false). It must be called after the movies are put, since it describes what is
    // there.
    auto manifestOf = [](LessonLibraryTest& t, const std::string& placed, bool folder) {
        test::writeManifestOfFiles(t.stored(placed), folder);
    };
    const std::vector<DiskCase> cases = {
        {"nothing there", 512, [](LessonLibraryTest&) {}, LessonState::NotInstalled, ""},
        {"a folder with its manifest", 512,
         [&](LessonLibraryTest& t) {
             t.put("olum/f2/o_f2_a1" + ext);
             t.put("olum/f2/o_f2_i1" + ext);
             manifestOf(t, "olum/f2", true);
         },
         LessonState::Ready, ""},
        {"a folder from before manifests", 512,
         [&](LessonLibraryTest& t) { t.put("olum/f2/o_f2_a1" + ext); }, LessonState::NotInstalled,
         "olum/f2"},
        {"a damaged manifest", 512,
         [&](LessonLibraryTest& t) {
             t.put("olum/f2/o_f2_a1" + ext);
             t.put("olum/f2/manifest.sha256", "not a manifest\n");
         },
         LessonState::NotInstalled, "olum/f2"},
        {"a file cut short", 512,
         [&](LessonLibraryTest& t) {
             // The manifest is written while the movie has its 15 bytes, and the movie is then
             // overwritten with 3. The manifest itself stays well formed, so only comparing it
             // with the file can reveal the damage.
             t.put("olum/f2/o_f2_a1" + ext, "the whole movie");
             manifestOf(t, "olum/f2", true);
             t.put("olum/f2/o_f2_a1" + ext, "cut");
         },
         LessonState::NotInstalled, "olum/f2"},
        {"a file lesson with its manifest beside it", 573,
         [&](LessonLibraryTest& t) {
             t.put("sher/sh_f3_a1" + ext);
             manifestOf(t, "sher/sh_f3_a1" + ext, false);
         },
         LessonState::Ready, ""},
        {"a folder where a file lesson goes", 573,
         [&](LessonLibraryTest& t) { t.put("sher/sh_f3_a1" + ext + "/inside"); },
         LessonState::NotInstalled, "sher/sh_f3_a1.mmv"},
        {"a science poem", 5116,
         [&](LessonLibraryTest& t) {
             t.put("olum/sher/sh_olum2" + ext);
             manifestOf(t, "olum/sher/sh_olum2" + ext, false);
         },
         LessonState::Ready, ""},
    };
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one library and one storage folder. Emptying the root keeps files from
        // leaking into the next case, while the state remembered from the case before stays in the
        // library and has to be replaced by the check.
        fs::remove_all(stored(""));
        c.arrange(*this);
        EXPECT_EQ(library_.check(lesson(c.lessonId)), c.state);
        EXPECT_EQ(library_.state(c.lessonId), c.state);
        if (*c.gone) {
            EXPECT_FALSE(fs::exists(stored(c.gone)));
        }
        // A second look finds the same.
        EXPECT_EQ(library_.check(lesson(c.lessonId)), c.state);
    }
}

// A sequence of library calls, named by the words the test's loop understands, and the state the
// lesson must have after the last one.
struct EventCase {
    const char* name;
    bool installedOnStorage;  // the lesson's pack lies in place
    std::vector<std::string> events;
    LessonState state;
};

TEST_F(LessonLibraryTest, AStateFromTheDownloadsEvents) {
    // Two kinds of look are told apart here. After "started", a check goes by what lies on storage
    // and gives NotInstalled, while looking again leaves the lesson Downloading, even when a
    // complete pack is already in place.
    const std::vector<EventCase> cases = {
        {"never looked at", false, {}, LessonState::NotInstalled},
        {"a download started", false, {"started"}, LessonState::Downloading},
        {"a download failed", false, {"started", "failed"}, LessonState::NotInstalled},
        {"a download installed", true, {"started", "installed"}, LessonState::Ready},
        {"installed but nothing in place",
         false,
         {"started", "installed"},
         LessonState::NotInstalled},
        {"its hub shown while it runs", false, {"started", "check"}, LessonState::NotInstalled},
        {"a press looks while it runs", false, {"started", "look again"}, LessonState::Downloading},
        {"a press looks while another runs",
         true,
         {"started", "look again"},
         LessonState::Downloading},
        {"a press looks at a ready one", true, {"look again"}, LessonState::Ready},
        {"the player took it back", true, {"check", "taken back"}, LessonState::NotInstalled},
        {"downloaded again after a failure",
         true,
         {"started", "failed", "started", "installed"},
         LessonState::Ready},
    };
    const catalogue::Lesson& f2 = lesson(512);
    for (const EventCase& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(stored(""));
        // A new library for each case, so neither states nor listeners carry over. The files and
        // the catalogue are shared.
        content::LessonLibrary library(files_, catalogue_);
        if (c.installedOnStorage) {
            put("olum/f2/o_f2_a1.mmv");
            test::writeManifestOfFiles(stored("olum/f2"), true);
        }
        std::vector<LessonState> heard;
        library.listen([&](const catalogue::Lesson& l, const content::LessonStatus& s) {
            EXPECT_EQ(l.id, 512);
            heard.push_back(s.state);
        });
        for (const std::string& e : c.events) {
            if (e == "started") {
                library.downloadStarted(512, nullptr);
            } else if (e == "installed") {
                // The event alone does not make a lesson ready: with nothing in place on storage
                // the same call ends in NotInstalled.
                library.downloadInstalled(512);
            } else if (e == "failed") {
                library.downloadFailed(512);
            } else if (e == "taken back") {
                library.takenBack(512);
            } else if (e == "check") {
                library.check(f2);
            } else if (e == "look again") {
                library.lookAgain(f2);
            }
        }
        EXPECT_EQ(library.state(512), c.state);
        // With no events there is nothing to hear, and a case ending in another look is judged by
        // its state alone. For the others the last state heard must equal the final one.
        if (!c.events.empty() && c.events.back() != "look again") {
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.back(), c.state) << "the listener heard the last change";
        }
        // No other lesson changed.
        EXPECT_EQ(library.state(513), LessonState::NotInstalled);
    }
}

TEST_F(LessonLibraryTest, ListenersHearEveryChangeUntilTheyStop) {
    int first = 0, second = 0;
    // The key returned by listen() is what unlisten() takes. The first listener leaves between the
    // two downloads, so it counts 1 (lesson 512) and the second counts 2 (512 and 513).
    const int key =
        library_.listen([&](const catalogue::Lesson&, const content::LessonStatus&) { ++first; });
    library_.listen([&](const catalogue::Lesson&, const content::LessonStatus& s) {
        ++second;
        EXPECT_EQ(s.state, LessonState::Downloading);
    });
    library_.downloadStarted(512, nullptr);
    library_.unlisten(key);
    library_.downloadStarted(513, nullptr);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // An id the catalogue does not know changes nothing and is heard by no one.
    library_.downloadStarted(537, nullptr);
    EXPECT_EQ(second, 2);
    EXPECT_EQ(library_.state(537), LessonState::NotInstalled);
}

}  // namespace
}  // namespace miraty::test
