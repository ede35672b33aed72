// Unpacking packs: real archives made here with libzip, real folders.
#include <gtest/gtest.h>

#include "common/zip_writer.h"
#include "content/extraction.h"
#include "core_fixtures.h"
#include "platform/digest.h"
#include "platform/files.h"
#include "platform/zip_reader.h"
#include "support/raw_zip.h"
#include "support/small_storage.h"

namespace miraty::content {
namespace {

using test::listTree;
using test::readText;
using test::TempFolder;
using test::TraceLines;
using test::writeText;

using Entry = tools::ZipInput;

// Writes a ZIP archive holding the entries in the given order (deflated files).
void makeZip(const std::string& path, const std::vector<Entry>& entries) {
    std::string error;
    const auto bytes = tools::zipBytes(entries, &error);
    // A failed assertion in a void helper leaves only the helper, so the calling test goes on
    // without its archive and fails again at its own checks.
    ASSERT_TRUE(bytes.has_value()) << error;
    writeText(path, *bytes);
}

// Covers the reader that the extraction tests rest on. Entries keep the order they were written
// in, so an index into entries() is also the index that inflate() takes: entry 1 is the movie,
// between the folder and the link.
TEST(ZipReader, ListsEntriesInArchiveOrderAndInflatesThem) {
    TempFolder dir;
    const std::string movie(5000, 'm');
    makeZip(dir / "p.zip", {{"f2/", "", Entry::Kind::Folder},
                            {"f2/o_f2_a1.mmv", movie},
                            {"link", "f2/o_f2_a1.mmv", Entry::Kind::Symlink}});
    std::string error;
    auto reader = platform::ZipReader::open(dir / "p.zip", &error);
    // An assertion rather than an expectation, because the reader is dereferenced on the next
    // line.
    ASSERT_NE(reader, nullptr) << error;
    const auto& entries = reader->entries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0].name, "f2/");
    EXPECT_TRUE(entries[0].isDirectory);
    EXPECT_EQ(entries[1].name, "f2/o_f2_a1.mmv");
    EXPECT_FALSE(entries[1].isDirectory);
    EXPECT_FALSE(entries[1].isSymlink);
    EXPECT_EQ(entries[1].size, movie.size());
    EXPECT_GT(entries[1].compressionRate(), 90);  // 5000 equal bytes deflate to almost nothing
    EXPECT_TRUE(entries[2].isSymlink);
    const auto bytes = reader->inflate(1, &error);
    ASSERT_TRUE(bytes.has_value()) << error;
    EXPECT_EQ(std::string(bytes->begin(), bytes->end()), movie);
    // Index 7 is past the three entries: the reader must answer with no value rather than read out
    // of range. The error argument can be left out, here and in open() below.
    EXPECT_FALSE(reader->inflate(7).has_value());
    EXPECT_EQ(platform::ZipReader::open(dir / "missing.zip"), nullptr);
}

// Each row packs its entries into an archive, extracts it in a folder of its own and compares the
// whole tree. A refused row expects an empty target even when good entries come before the bad
// one, so refusal is all or nothing.
TEST(Extraction, Archives) {
    struct Row {
        const char* name;
        std::vector<Entry> entries;
        ExtractionOutcome outcome;
        // Compared in order, so paths are listed sorted, with a folder ahead of what it holds.
        // Folders count too, even those the archive has no entry for.
        std::vector<std::string> tree;  // what the target folder holds afterwards
    };
    // Names are judged by where they lead, not by whether they hold "..". "f2/x/../o_f2_a1.mmv"
    // steps into x and out again, giving f2/o_f2_a1.mmv with no folder x made. "f2/../../evil.mmv"
    // goes down one level and up two, which ends above the target and refuses the pack. The
    // ".part" and ":part" rows differ in the same careful way: the first is an ordinary file name
    // that may sit beside its namesake, the second carries the temporary mark and is refused.
    const std::vector<Row> rows = {
        {"lesson pack",
         {{"f2/", "", Entry::Kind::Folder}, {"f2/o_f2_a1.mmv", "a1"}, {"f2/o_f2_i1.mmv", "i1"}},
         ExtractionOutcome::Extracted,
         {"f2", "f2/o_f2_a1.mmv", "f2/o_f2_i1.mmv"}},
        {"single movie",
         {{"sh_olum1.mmv", "poem"}},
         ExtractionOutcome::Extracted,
         {"sh_olum1.mmv"}},
        {"nested folders without folder entries",
         {{"tashvigh/a/b/t1.mmv", "t1"}, {"tashvigh/./t2.mmv", "t2"}},
         ExtractionOutcome::Extracted,
         {"tashvigh", "tashvigh/a", "tashvigh/a/b", "tashvigh/a/b/t1.mmv", "tashvigh/t2.mmv"}},
        {"a ./ entry names the target itself",
         {{"./", "", Entry::Kind::Folder}, {"./f2/", "", Entry::Kind::Folder}, {"./f2/a.mmv", "a"}},
         ExtractionOutcome::Extracted,
         {"f2", "f2/a.mmv"}},
        {"X.part beside X",
         {{"f2/a.mmv.part", "first"}, {"f2/a.mmv", "second"}},
         ExtractionOutcome::Extracted,
         {"f2", "f2/a.mmv", "f2/a.mmv.part"}},
        {"a name with the temporary mark",
         {{"f2/a.mmv:part", "x"}},
         ExtractionOutcome::Refused,
         {}},
        {"step back that stays inside",
         {{"f2/x/../o_f2_a1.mmv", "a1"}},
         ExtractionOutcome::Extracted,
         {"f2", "f2/o_f2_a1.mmv"}},
        {"climbing entry after good ones",
         {{"f2/", "", Entry::Kind::Folder}, {"f2/o_f2_a1.mmv", "a1"}, {"f2/../../evil.mmv", "x"}},
         ExtractionOutcome::Refused,
         {}},
        {"parent step first", {{"../evil.mmv", "x"}}, ExtractionOutcome::Refused, {}},
        {"absolute name",
         {{"f2/a.mmv", "a"}, {"/tmp/evil.mmv", "x"}},
         ExtractionOutcome::Refused,
         {}},
        {"backslash", {{"f2\\..\\..\\evil.mmv", "x"}}, ExtractionOutcome::Refused, {}},
        {"drive letter", {{"C:evil.mmv", "x"}}, ExtractionOutcome::Refused, {}},
        {"symbolic link",
         {{"f2/a.mmv", "a"}, {"f2/link", "/etc/passwd", Entry::Kind::Symlink}},
         ExtractionOutcome::Refused,
         {}},
        {"entry over the size bound",
         {{"f2/a.mmv", "a"}, {"f2/big.mmv", std::string(65, 'b')}},
         ExtractionOutcome::Refused,
         {}},
        {"no entries", {}, ExtractionOutcome::Refused, {}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempFolder dir;
        const std::string target = dir / "orvane/miraty/olum";
        ASSERT_TRUE(platform::Files::createDirectories(target));
        // The archive lies inside the folder it is extracted to, as a downloaded pack does, so an
        // archive left behind would also show up in the tree comparison below.
        const std::string archive = target + "/pack.zip";
        makeZip(archive, r.entries);
        ExtractionOptions options;
        // A small bound keeps the oversized case cheap: its 65-byte entry is one byte over, while
        // the other rows hold only a few bytes per entry.
        options.limits.maxEntryBytes = 64;
        const ExtractionResult result = extractArchive(archive, target, options);
        EXPECT_EQ(result.outcome, r.outcome);
        // The flag and the error text must agree with the outcome: ok only for Extracted, and an
        // error text exactly when not ok.
        EXPECT_EQ(result.ok, r.outcome == ExtractionOutcome::Extracted);
        EXPECT_EQ(result.error.empty(), result.ok) << result.error;
        EXPECT_FALSE(platform::Files::exists(archive));  // deleted when done and when refused
        EXPECT_EQ(listTree(target), r.tree);
        // Starts with the folders this test made itself, then adds the row's tree under them. For
        // "single movie" that makes four paths; a file that climbed out, such as evil.mmv beside
        // olum, would be a fifth and fail the comparison.
        std::vector<std::string> everything = {"orvane", "orvane/miraty", "orvane/miraty/olum"};
        for (const std::string& path : r.tree)
            everything.push_back("orvane/miraty/olum/" + path);
        EXPECT_EQ(listTree(dir.path()), everything);  // nothing outside the target either
    }
}

// Archives no ZIP library would write: each is refused with nothing left, or extracted exactly.
TEST(Extraction, MalformedArchives) {
    struct Row {
        const char* name;
        std::vector<test::RawEntry> entries;
        ExtractionOutcome outcome;
        // Holds contents as well as names, so a file extracted with wrong or cut bytes is caught
        // too.
        std::vector<std::pair<std::string, std::string>> files;  // what the target holds after
        // Rows that leave out the last value get the normal bound; only the row about the sum of
        // entries sets its own.
        std::uint64_t maxTotalBytes = kMaxPackContentBytes;
    };
    const std::string movie(40, 'm');
    // Makes an entry with just a name and data; the other fields keep the defaults of RawEntry,
    // which the "well formed" row shows to be extractable.
    auto e = [](std::string name, std::string data) {
        test::RawEntry entry;
        entry.name = std::move(name);
        entry.data = std::move(data);
        return entry;
    };
    // Takes the entry by value and returns the changed copy, so one field can be spoiled inside
    // the table while the rest stays valid.
    auto with = [](test::RawEntry entry, auto change) {
        change(entry);
        return entry;
    };
    // In most refused rows a good entry precedes the faulty one, so leftovers of the good one
    // would show. Movies are 40 bytes: a recorded size of 4 is too short for them and 90 too long.
    // In the sum row each movie is within the bound of 64, but together they make 80.
    // "f2/./x/../a.mmv" comes down to f2/a.mmv, so duplicates have to be looked for after
    // normalising, not in the raw names.
    const std::vector<Row> rows = {
        {"well formed",
         {e("f2/", ""), e("f2/a.mmv", movie)},
         ExtractionOutcome::Extracted,
         {{"f2/a.mmv", movie}}},
        {"CRC mismatch",
         {e("f2/a.mmv", movie), with(e("f2/b.mmv", movie), [](auto& x) { x.crc = 1234; })},
         ExtractionOutcome::Refused,
         {}},
        {"encrypted entry",
         {e("f2/a.mmv", movie), with(e("f2/b.mmv", movie), [](auto& x) { x.flags = 1; })},
         ExtractionOutcome::Refused,
         {}},
        {"unknown compression method",
         {e("f2/a.mmv", movie), with(e("f2/b.mmv", movie), [](auto& x) { x.method = 90; })},
         ExtractionOutcome::Refused,
         {}},
        {"longer than recorded",
         {e("f2/a.mmv", movie), with(e("f2/b.mmv", movie), [](auto& x) { x.recordedSize = 4; })},
         ExtractionOutcome::Refused,
         {}},
        {"shorter than recorded",
         {e("f2/a.mmv", movie), with(e("f2/b.mmv", movie), [](auto& x) { x.recordedSize = 90; })},
         ExtractionOutcome::Refused,
         {}},
        {"entries sharing one stream of bytes",
         {e("f2/a.mmv", movie), with(e("f2/b.mmv", movie), [](auto& x) { x.sharesDataOf = 0; })},
         ExtractionOutcome::Refused,
         {}},
        {"duplicate names",
         {e("f2/a.mmv", movie), e("f2/a.mmv", "other")},
         ExtractionOutcome::Refused,
         {}},
        {"duplicate once normalised",
         {e("f2/a.mmv", movie), e("f2/./x/../a.mmv", "other")},
         ExtractionOutcome::Refused,
         {}},
        {"a file that is also a folder",
         {e("f2/a", movie), e("f2/a/b.mmv", movie)},
         ExtractionOutcome::Refused,
         {}},
        {"sum of entries over the bound",
         {e("f2/a.mmv", movie), e("f2/b.mmv", movie)},
         ExtractionOutcome::Refused,
         {},
         64},
        {"a step back that stays inside",
         {e("g/../f3/x.mov", movie)},
         ExtractionOutcome::Extracted,
         {{"f3/x.mov", movie}}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        TempFolder dir;
        const std::string target = dir / "orvane/miraty/olum";
        // Nothing else here creates the target folder; this write has to bring its parent folders
        // into being.
        writeText(target + "/pack.zip", test::rawZip(r.entries));
        ExtractionOptions options;
        options.limits.maxTotalBytes = r.maxTotalBytes;
        const ExtractionResult result = extractArchive(target + "/pack.zip", target, options);
        EXPECT_EQ(result.outcome, r.outcome) << result.error;
        std::vector<std::string> expected;
        for (const auto& [path, bytes] : r.files) {
            EXPECT_EQ(readText(target + "/" + path), bytes) << path;
            // Adds the top folder of each file: "f2/a.mmv" gives "f2" and "f2/a.mmv". This suits
            // files one folder deep; a deeper row would need its middle folders added as well.
            expected.push_back(path.substr(0, path.find('/')));
            expected.push_back(path);
        }
        // Sorting gives the order listTree is compared in and brings equal names together, which
        // std::unique needs. Two files in one folder would otherwise name that folder twice.
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(listTree(target), expected);  // no archive, no staging folder, nothing else
    }
}

// A pack that storage has no room for: nothing of it in place, the archive kept or taken back.
TEST(Extraction, PackLargerThanTheFreeStorage) {
    // Both modes meet the same shortage and report the same outcome; they differ only in what
    // becomes of the archive.
    for (const OnWriteFailure mode : {OnWriteFailure::KeepArchive, OnWriteFailure::TakeBack}) {
        test::SmallStorage storage(256 * 1024);
        // Skipping returns from the whole test, not just from this turn of the loop.
        if (!storage.ok())
            GTEST_SKIP() << "no small file system can be mounted here";
        // Runs of one letter deflate to very little, so the archive itself fits in the 256 KiB.
        // Its contents come to 400 KiB and cannot, although a single movie of 200 KiB is below the
        // limit; a half-extracted pack would therefore be visible.
        makeZip(storage / "tashvigh.zip", {{"tashvigh/t1.mmv", std::string(200 * 1024, 'a')},
                                           {"tashvigh/t2.mmv", std::string(200 * 1024, 'b')}});
        ExtractionOptions options;
        options.onWriteFailure = mode;
        const ExtractionResult result =
            extractArchive(storage / "tashvigh.zip", storage.path(), options);
        EXPECT_EQ(result.outcome, ExtractionOutcome::WriteFailed);
        const bool kept = mode == OnWriteFailure::KeepArchive;
        // The listing starts at the root of the storage, so a partly written tashvigh folder or a
        // staging folder fails the test in either mode.
        EXPECT_EQ(listTree(storage.path()),
                  kept ? std::vector<std::string>{"tashvigh.zip"} : std::vector<std::string>{});
    }
}

// Extraction into a folder that already exists merges: a file named in the pack is replaced, and
// one the pack does not mention stays.
TEST(Extraction, TracesEveryEntryAndReplacesFilesOfTheSameName) {
    TempFolder dir;
    writeText(dir / "f2/o_f2_a1.mmv", "old");
    writeText(dir / "f2/keep.mmv", "kept");
    makeZip(dir / "f2.zip",
            {{"f2/", "", Entry::Kind::Folder}, {"f2/o_f2_a1.mmv", std::string(200, 'n')}});
    // Has to exist before the extraction starts, or the lines would go uncollected.
    TraceLines trace;
    const ExtractionResult result = extractArchive(dir / "f2.zip", dir.path());
    ASSERT_TRUE(result.ok) << result.error;
    EXPECT_EQ(readText(dir / "f2/o_f2_a1.mmv"), std::string(200, 'n'));
    EXPECT_EQ(readText(dir / "f2/keep.mmv"), "kept");
    // Guards the indexing below. More lines may follow the two for the entries.
    ASSERT_GE(trace.lines().size(), 2u);
    EXPECT_EQ(trace.lines()[0], "DIR  --->f2/");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // What stands between the brackets is left open.
    EXPECT_EQ(trace.lines()[1].rfind("FILE --->f2/o_f2_a1.mmv(", 0), 0u) << trace.lines()[1];
    EXPECT_EQ(trace.lines()[1].back(), ')');
}

// The text begins with the signature of a ZIP entry, so a check of the first bytes alone would let
// it through.
TEST(Extraction, UnreadableArchiveIsRefusedAndDeleted) {
    TempFolder dir;
    writeText(dir / "f2.zip", "PK\x03\x04 this is not really an archive");
    const ExtractionResult result = extractArchive(dir / "f2.zip", dir / "olum");
    EXPECT_EQ(result.outcome, ExtractionOutcome::Refused);
    EXPECT_FALSE(result.error.empty());
    // The target "olum" did not exist beforehand and must not be left behind by the refusal.
    EXPECT_EQ(listTree(dir.path()), std::vector<std::string>{});
}

// Uses the default options, under which a failed write keeps the archive. Unlike a bad archive, a
// blocked path says nothing against the pack, so it is not Refused.
TEST(Extraction, EntryThatCannotBeWrittenKeepsTheArchive) {
    TempFolder dir;
    ASSERT_TRUE(platform::Files::createDirectories(dir / "tizer/t1.mmv"));  // a folder in the way
    makeZip(dir / "tizer.zip", {{"tizer/t0.mmv", "t0"}, {"tizer/t1.mmv", "t1"}});
    const ExtractionResult result = extractArchive(dir / "tizer.zip", dir.path());
    EXPECT_EQ(result.outcome, ExtractionOutcome::WriteFailed);
    EXPECT_FALSE(result.ok);
    EXPECT_TRUE(platform::Files::exists(dir / "tizer.zip"));  // finished by a later run
    // Entries placed before the failure stay: t0 is in place although t1 could not be. The folder
    // in the way is left as it was.
    EXPECT_EQ(readText(dir / "tizer/t0.mmv"), "t0");
    EXPECT_TRUE(platform::Files::isDirectory(dir / "tizer/t1.mmv"));
}

TEST(Extraction, DigestOfThePack) {
    catalogue::Deployment d;
    const platform::Bytes pack = {'p', 'a', 'c', 'k'};
    // Digests are looked up by the pack's full path on the server, not by its file name.
    d.digests["/kalvenor/miraty/olum/f2.zip"] = platform::sha256Hex(pack);
    // A fixed value pins the hash itself. The digest stored above comes from the same function, so
    // the checks below would pass even if it hashed wrongly.
    EXPECT_EQ(platform::sha256Hex(platform::Bytes{}),
              "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // An empty string means the pack matches; any other text is the reason it does not.
    EXPECT_EQ(verifyDigest(d, "/kalvenor/miraty/olum/f2.zip", pack), "");
    EXPECT_NE(verifyDigest(d, "/kalvenor/miraty/olum/f2.zip", {'p', 'a', 'c', 'k', '!'}), "");
    EXPECT_NE(verifyDigest(d, "/kalvenor/miraty/olum/f3.zip", pack), "");  // no digest: refused
}

}  // namespace
}  // namespace miraty::content
