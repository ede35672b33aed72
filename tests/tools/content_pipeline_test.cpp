// The content pipeline: reproducible packs, digests that match them, every movie delivered.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>

#include "catalogue/catalogue.h"
#include "clients.h"
#include "devserver/digests.h"
#include "pipeline.h"
#include "platform/zip_reader.h"

namespace miraty::test {
namespace {
namespace fs = std::filesystem;

// Builds content packs into a temporary folder and compares them with the build's own packs, with
// the digests file and with what the catalogue expects to open. Most checks go through two
// readers: one maps relative paths to file bytes, so that two whole trees can be compared with a
// single equality, and the other lists the entries of a pack in archive order. Builds are kept
// apart by name, and repeating a name builds over the earlier output. The last test leaves the
// pipeline aside and checks hand-made packs through the loopback servers.
std::map<std::string, std::string> allFiles(const fs::path& root) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(root))
        if (entry.is_regular_file())
            files[entry.path().lexically_relative(root).generic_string()] =
                fileBytes(entry.path().string());
    return files;
}

// Entries keep the archive's order, which the tests rely on when they look at the first or last
// one. An archive that does not open gives an empty list, and an entry that cannot be inflated
// gives empty bytes, just as a folder entry does, so tests compare names and contents against
// expected values.
std::vector<std::pair<std::string, std::string>> zipEntries(const std::string& file) {
    std::vector<std::pair<std::string, std::string>> out;
    auto reader = platform::ZipReader::open(file);
    if (!reader)
        return out;
    for (std::size_t i = 0; i < reader->entries().size(); ++i) {
        const auto bytes = reader->inflate(i);
        out.emplace_back(reader->entries()[i].name,
                         bytes ? std::string(bytes->begin(), bytes->end()) : std::string());
    }
    return out;
}

class ContentPipeline : public ::testing::Test {
  protected:
    void SetUp() override { root_ = makeTemporaryDir("miraty-pipeline"); }
    void TearDown() override { fs::remove_all(root_); }

    // The name selects the folder for both the packs and the digests file. Two names give
    // independent builds; the same name twice runs the pipeline over its earlier output, which is
    // how the tests see unchanged packs being kept and stale ones removed.
    pipeline::PipelineResult build(const std::string& name, const std::string& moviesDir) {
        pipeline::PipelineOptions o;
        o.moviesDir = moviesDir;
        o.outputDir = root_ + "/" + name + "/server";
        o.digestsFile = root_ + "/" + name + "/digests.txt";
        return pipeline::buildContent(o);
    }
    std::string out(const std::string& name) const { return root_ + "/" + name + "/server"; }
    std::string digests(const std::string& name) const {
        return fileBytes(root_ + "/" + name + "/digests.txt");
    }

    std::string root_;
};

TEST_F(ContentPipeline, SameInputMakesTheSameBytesAsTheBuild) {
    const std::string movies = sampleContentDir() + "/../movies";
    auto first = build("a", movies);
    ASSERT_TRUE(first.ok) << first.error;
    auto second = build("b", movies);
    ASSERT_TRUE(second.ok) << second.error;
    const auto a = allFiles(out("a"));
    // The maps hold relative paths and full contents, so a missing file, an additional file or one
    // differing byte fails this.
    EXPECT_EQ(a, allFiles(out("b")));
    EXPECT_EQ(digests("a"), digests("b"));
    // The build ran the same pipeline in another process at another time.
    std::map<std::string, std::string> built;
    // Only paths that start with kalvenor/ are taken from the build's folder, while the map it is
    // compared with is left unfiltered. A file that the pipeline wrote anywhere else would
    // therefore fail the comparison.
    for (auto& [path, bytes] : allFiles(sampleContentDir()))
        if (path.rfind("kalvenor/", 0) == 0)
            built[path] = bytes;
    EXPECT_EQ(a, built);
    EXPECT_EQ(digests("a"), fileBytes(std::string(MIRATY_SHARE_DIR) + "/deploy/digests.txt"));

    auto again = build("a", movies);
    ASSERT_TRUE(again.ok);
    EXPECT_EQ(again.written, 0);  // unchanged packs are left alone
}

TEST_F(ContentPipeline, DigestsFileMatchesThePacksAndTheirEntries) {
    ASSERT_TRUE(build("a", root_ + "/no-movies").ok);
    std::string error;
    // The digests are worked out afresh from the packs on disk, then compared with the file twice:
    // as text, which fixes its exact form and order, and parsed, which shows that the app's reader
    // gets the same values back.
    const auto computed = devserver::contentDigests(out("a"), &error);
    ASSERT_TRUE(computed) << error;
    EXPECT_EQ(devserver::digestsText(*computed), digests("a"));
    EXPECT_EQ(catalogue::parseDigests(digests("a")).value(), *computed);
}

TEST_F(ContentPipeline, EveryMovieTheAppOpensIsInItsLessonsPack) {
    ASSERT_TRUE(build("a", root_ + "/no-movies").ok);
    const auto d = catalogue::parseDigests(digests("a")).value();
    const catalogue::Catalogue cat(".mmv");
    for (const catalogue::Subject& subject : cat.subjects()) {
        for (const auto* list : {&subject.lessons, &subject.extras}) {
            for (const catalogue::Lesson& lesson : *list) {
                SCOPED_TRACE(lesson.packPath);
                EXPECT_TRUE(d.count(lesson.packPath));
                EXPECT_TRUE(fs::exists(out("a") + lesson.packPath));
                // Some lessons are a single movie file, whose digest key is the check path under
                // orvane/miraty/. There is no lesson folder to compare for these, so the rest of
                // the loop body is skipped.
                if (lesson.checkIsFile) {
                    EXPECT_TRUE(d.count(std::string("orvane/miraty/") + lesson.checkPath));
                    continue;
                }
                // The pack's top folder becomes the lesson folder.
                const auto entries = zipEntries(out("a") + lesson.packPath);
                ASSERT_FALSE(entries.empty());
                // The first entry must be the pack's folder, with its closing slash. With subject
                // folder "olum" and first entry "f2/", the left side is "olum/f2/", so the check
                // path has to be "olum/f2"; otherwise the app would look for the lesson where
                // unpacking did not put it.
                EXPECT_EQ(lesson.subjectFolder + "/" + entries.front().first,
                          lesson.checkPath + "/");
            }
        }
    }
    for (const catalogue::Page& page : cat.pages()) {
        for (const catalogue::PageItem& item : page.items) {
            SCOPED_TRACE(item.button);
            EXPECT_TRUE(d.count(cat.fullMoviePath(item.moviePath)));
        }
    }
    // The numbered movies t1.mmv to t19.mmv are checked by name, apart from the subjects and pages
    // walked above.
    for (int i = 1; i <= 19; ++i)
        EXPECT_TRUE(d.count("orvane/miraty/tashvigh/t" + std::to_string(i) + ".mmv"));
}

TEST_F(ContentPipeline, TakesMovieBytesFromTheMoviesFolder) {
    const std::string movies = root_ + "/movies";
    ASSERT_TRUE(writeTestFile(movies + "/olum/f2/o_f2_a1.mmv", "real lesson movie"));
    ASSERT_TRUE(writeTestFile(movies + "/sher/sh_f3_a1.mmv", "real poem"));
    // Written with b before a, while the pack is expected to list a first: the order must not
    // depend on when the files were made.
    ASSERT_TRUE(writeTestFile(movies + "/tizer/b.mmv", "teaser b"));
    ASSERT_TRUE(writeTestFile(movies + "/tizer/a.mmv", "teaser a"));
    ASSERT_TRUE(writeTestFile(movies + "/tashvigh/t19.mmv", "cheer"));
    auto result = build("a", movies);
    ASSERT_TRUE(result.ok) << result.error;
    // Five movies were supplied above, so every other movie the pipeline counts must have been
    // filled with a placeholder.
    EXPECT_EQ(result.placeholders, result.movies - 5);

    struct Case {
        const char* pack;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    // The three shapes of pack: a single movie, which has no folder entry; a folder, whose own
    // entry comes first with empty bytes; and a movie that was not supplied, whose bytes must
    // equal the placeholder made for its path.
    const Case cases[] = {
        {"/kalvenor/miraty/sher/sh_f3_a1.mmv.zip", {{"sh_f3_a1.mmv", "real poem"}}},
        {"/kalvenor/miraty/tizer.zip",
         {{"tizer/", ""}, {"tizer/a.mmv", "teaser a"}, {"tizer/b.mmv", "teaser b"}}},
        {"/kalvenor/miraty/olum/sher/sh_olum2.mmv.zip",
         {{"sh_olum2.mmv", pipeline::placeholderMovie("olum/sher/sh_olum2.mmv")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pack);
        EXPECT_EQ(zipEntries(out("a") + c.pack), c.entries);
    }
    const auto f2 = zipEntries(out("a") + "/kalvenor/miraty/olum/f2.zip");
    // Guards the two index accesses below. The other movies of this lesson are placeholders and
    // are not compared.
    ASSERT_GE(f2.size(), 2u);
    EXPECT_EQ(f2[0].first, "f2/");
    EXPECT_EQ(f2[1],
              std::make_pair(std::string("f2/o_f2_a1.mmv"), std::string("real lesson movie")));
    const auto cheer = zipEntries(out("a") + "/kalvenor/miraty/tashvigh.zip");
    // One folder entry and 19 movies make 20. That t19.mmv comes last shows numeric order: sorted
    // as plain text, t9.mmv would end the list.
    ASSERT_EQ(cheer.size(), 20u);
    EXPECT_EQ(cheer.back(), std::make_pair(std::string("tashvigh/t19.mmv"), std::string("cheer")));
    const auto d = catalogue::parseDigests(digests("a")).value();
    // The key names the movie as it lies once unpacked, and the digest is of the movie's own
    // bytes, not of the pack around it.
    EXPECT_EQ(d.at("orvane/miraty/olum/f2/o_f2_a1.mmv"), sha256Hex("real lesson movie"));
}

TEST_F(ContentPipeline, RemovesPacksTheCatalogueNoLongerNames) {
    // Puts a pack that the catalogue does not name into the output folder before the build runs,
    // as if left by an earlier one.
    ASSERT_TRUE(writeTestFile(out("a") + "/kalvenor/miraty/olum/f99.zip", "old"));
    ASSERT_TRUE(build("a", root_ + "/no-movies").ok);
    EXPECT_FALSE(fs::exists(out("a") + "/kalvenor/miraty/olum/f99.zip"));
    EXPECT_EQ(catalogue::parseDigests(digests("a")).value().count("/kalvenor/miraty/olum/f99.zip"),
              0u);
}

// An entry name that climbs out of its folder must reach the archive unchanged, so that clients
// can be tested with it, yet must not become a digest key. The pack holding it still gets a digest
// of its own and is served byte for byte. The folder is declared before the servers and so
// outlives them.
TEST(ContentFolders, KeepEntryNamesAsGivenAndDigestOnlyWhatStaysInside) {
    ContentFolder folder;
    folder.addPack("/kalvenor/miraty/olum/f2.zip", {{"f2/", ""}, {"f2/o_f2_a1.mmv", "movie"}});
    folder.addPack("/kalvenor/miraty/olum/f3.zip", {{"../../escape.mmv", "x"}, {"f3/", ""}});
    folder.copySample("/kalvenor/miraty/tashvigh.zip");
    TestServers::Options options;
    options.contentDir = folder.path();
    TestServers servers(options);
    EXPECT_EQ(zipEntries(folder.path() + "/kalvenor/miraty/olum/f3.zip").front().first,
              "../../escape.mmv");
    const auto d = servers.deployment();
    EXPECT_EQ(d.digest("/kalvenor/miraty/olum/f2.zip"),
              sha256Hex(fileBytes(folder.path() + "/kalvenor/miraty/olum/f2.zip")));
    EXPECT_EQ(d.digest("orvane/miraty/olum/f2/o_f2_a1.mmv"), sha256Hex("movie"));
    EXPECT_TRUE(d.digest("/kalvenor/miraty/olum/f3.zip"));
    EXPECT_TRUE(d.digest("orvane/miraty/tashvigh/t1.mmv"));
    // Walks the keys themselves, as the entry could have been recorded under some other spelling
    // than the one given above.
    for (const auto& [key, hex] : d.digests)
        EXPECT_EQ(key.find(".."), std::string::npos) << key;
    auto res = trustingClient(servers)->Get("/kalvenor/miraty/olum/f3.zip");
    ASSERT_TRUE(res);
    EXPECT_EQ(sha256Hex(res->body), d.digest("/kalvenor/miraty/olum/f3.zip"));
}

}  // namespace
}  // namespace miraty::test
