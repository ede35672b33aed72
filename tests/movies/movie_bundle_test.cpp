// Movie files whose bundle is damaged or crafted: the bundle check refuses them before Qt's
// resource loader sees them, and mutated bundles never crash the check or the load.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>
#include <filesystem>
#include <random>

#include "platform/files.h"

#include "platform/qt/movie_displays/movie_display.h"
#include "platform/qt/movies/movie_bundle_check.h"
#include "support/movie_bundle_exercise.h"
#include "support/movie_bundles.h"
#include "support/stage_driver.h"

namespace miraty {
namespace {

using platform::Bytes;
using test::craftedMany;
using test::nameHash;
using test::put16;
using test::put32;

// A format-1 bundle of one file "main.qml", laid out as rcc lays it out, so that a test can
// break one field: header (20) | data: length, bytes | names | tree: root folder, the file.
struct Crafted {
    Bytes bytes;
    std::size_t data = 20, names = 0, tree = 0;
    std::size_t root() const { return tree; }
    std::size_t file() const { return tree + 14; }
};

Crafted crafted(const std::string& content, bool zlib = false) {
    std::string stored = content;
    if (zlib) {
        const QByteArray packed = qCompress(QByteArray::fromStdString(content));
        stored.assign(packed.constData(), packed.size());
    }
    Crafted c;
    Bytes& b = c.bytes;
    b = {'q', 'r', 'e', 's'};
    b.resize(20);
    put32(b, 4, 1);
    b.resize(24 + stored.size());
    put32(b, 20, static_cast<std::uint32_t>(stored.size()));
    std::copy(stored.begin(), stored.end(), b.begin() + 24);
    c.names = b.size();
    const std::string name = "main.qml";
    b.resize(c.names + 6 + 2 * name.size());
    put16(b, c.names, static_cast<std::uint16_t>(name.size()));
    put32(b, c.names + 2, nameHash(name));
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(b, c.names + 6 + 2 * i, static_cast<unsigned char>(name[i]));
    c.tree = b.size();
    b.resize(c.tree + 28);
    put16(b, c.root() + 4, 2);  // folder
    put32(b, c.root() + 6, 1);  // one entry
    put32(b, c.root() + 10, 1);
    put16(b, c.file() + 4, zlib ? 1 : 0);
    put16(b, c.file() + 8, 1);  // language C, any territory: the file for every locale
    put32(b, 8, static_cast<std::uint32_t>(c.tree));
    put32(b, 12, static_cast<std::uint32_t>(c.data));
    put32(b, 16, static_cast<std::uint32_t>(c.names));
    return c;
}

std::string problem(const Bytes& b) {
    return platform::qt::movieBundleProblem(b.data(), b.size());
}

class MovieBundleTest : public ::testing::Test {
  protected:
    // Loads bytes into a fresh display; whether the movie was shown.
    bool loads(const Bytes& bytes) {
        auto display = driver.platform().movies.createDisplay();
        bool loaded = false;
        display->load(bytes, [&loaded] { loaded = true; });
        driver.displayUpdates(2);
        return loaded && display->loaded();
    }
    test::StageDriver driver;
};

TEST_F(MovieBundleTest, RealBundlesPass) {
    const std::string scene = test::movieQml(10, 24);
    for (const auto& [what, bytes] : std::vector<std::pair<const char*, Bytes>>{
             {"rcc's defaults", test::movieBundle({{"main.qml", scene}, {"d/a.js", "var a = 1"}})},
             {"a sample movie (zlib)", test::sampleMovie("olum/f2/o_f2_a1.mmv")},
             {"laid out here", crafted(scene).bytes},
             {"laid out here, zlib", crafted(scene, true).bytes}}) {
        ASSERT_FALSE(bytes.empty()) << what;
        EXPECT_EQ(problem(bytes), "") << what;
        EXPECT_TRUE(loads(bytes)) << what;
    }
}

TEST_F(MovieBundleTest, DamagedAndCraftedBundlesAreRefusedBeforeTheLoader) {
    const std::string scene = test::movieQml(10, 24);
    const Crafted base = crafted(scene);
    const Crafted packed = crafted(scene, true);
    struct Case {
        const char* what;
        std::function<void(Crafted&)> damage;
        bool zlib = false;
    };
    const std::vector<Case> cases = {
        {"cut inside the header", [](Crafted& c) { c.bytes.resize(12); }},
        {"cut inside the tree", [](Crafted& c) { c.bytes.resize(c.file() + 6); }},
        {"cut inside the file's data", [](Crafted& c) { c.bytes.resize(c.data + 10); }},
        {"not a bundle", [](Crafted& c) { c.bytes[0] = 'x'; }},
        {"unknown version", [](Crafted& c) { put32(c.bytes, 4, 9); }},
        {"tree past the end", [](Crafted& c) { put32(c.bytes, 8, 0x7ffffff0); }},
        {"names past the end", [](Crafted& c) { put32(c.bytes, 16, 0xfffffff0); }},
        // 84 bytes whose only file lies 2 GB away: what crashed the loader.
        {"file data far past the end",
         [](Crafted& c) {
             put32(c.bytes, c.file() + 10, 0x7ffffff0);
             c.bytes.resize(84);
         }},
        {"file length past the end", [](Crafted& c) { put32(c.bytes, c.data, 0x10000000); }},
        {"folder with more entries than the tree",
         [](Crafted& c) { put32(c.bytes, c.root() + 6, 0x40000000); }},
        {"folder that holds itself", [](Crafted& c) { put32(c.bytes, c.root() + 10, 0); }},
        {"name offset past the end", [](Crafted& c) { put32(c.bytes, c.file(), 0x01000000); }},
        {"name longer than the bundle", [](Crafted& c) { put16(c.bytes, c.names, 0xffff); }},
        {"name with a slash", [](Crafted& c) { put16(c.bytes, c.names + 6 + 2, '/'); }},
        {"root that is a file", [](Crafted& c) { put16(c.bytes, c.root() + 4, 0); }},
        {"unknown flags", [](Crafted& c) { put16(c.bytes, c.file() + 4, 0x10); }},
        {"zlib file claiming 4 GB", [](Crafted& c) { put32(c.bytes, c.data + 4, 0xffffffff); },
         true},
        {"zlib stream longer than it claims", [](Crafted& c) { put32(c.bytes, c.data + 4, 10); },
         true},
        {"zlib stream broken", [](Crafted& c) { c.bytes[c.data + 12] ^= 0x55; }, true},
    };
    for (const Case& c : cases) {
        Crafted bundle = c.zlib ? packed : base;
        c.damage(bundle);
        EXPECT_NE(problem(bundle.bytes), "") << c.what;
        EXPECT_FALSE(loads(bundle.bytes)) << c.what;
    }
    // A zlib bomb: a small stream that unpacks to 128 MB.
    const QByteArray bomb = qCompress(QByteArray(128 << 20, '\0'), 9);
    Crafted bombed = crafted(std::string(bomb.constData(), bomb.size()));
    put16(bombed.bytes, bombed.file() + 4, 1);
    EXPECT_NE(problem(bombed.bytes), "");
    EXPECT_TRUE(loads(test::movieBundle({{"main.qml", scene}})))
        << "a good movie still plays after all of these";
}

// Bundles whose check alone would take long: one stream shared by many files, many files, many
// large files. Each is refused by its layout before anything is inflated.
TEST_F(MovieBundleTest, BundlesTooLargeToCheckAreRefusedByTheirLayout) {
    const QByteArray big = qCompress(QByteArray(64 << 20, '\0'), 9);
    const std::string bigStream(big.constData(), static_cast<std::size_t>(big.size()));
    const QByteArray sixteen = qCompress(QByteArray(16 << 20, 'x'), 9);
    const std::string stream16(sixteen.constData(), static_cast<std::size_t>(sixteen.size()));
    const std::string stored64(64 << 20, 's');
    const QByteArray small = qCompress(QByteArray("var a = 1"));
    const std::string smallStream(small.constData(), static_cast<std::size_t>(small.size()));
    struct Case {
        const char* what;
        Bytes bytes;
        std::string why;
    };
    const std::vector<Case> cases = {
        {"50 files sharing one 16 MB stream", craftedMany(50, stream16, true, true),
         "files sharing data"},
        {"2000 files sharing one 16 MB stream", craftedMany(2000, stream16, true, true),
         "files sharing data"},
        {"one 64 MB zlib file", craftedMany(1, bigStream, true, false),
         "zlib files larger than 16 MiB together"},
        {"two files sharing a small stream", craftedMany(2, smallStream, true, true),
         "files sharing data"},
        {"5000 small files", craftedMany(5000, smallStream, true, false), "more than 4096 entries"},
        {"five 64 MB files", craftedMany(5, stored64, false, false),
         "files larger than 256 MiB together"},
        {"two 16 MB zlib files", craftedMany(2, stream16, true, false),
         "zlib files larger than 16 MiB together"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(problem(c.bytes), c.why) << c.what;
        EXPECT_FALSE(loads(c.bytes)) << c.what;
    }
    // Within the caps, the same layouts pass: the caps are where the refusals start.
    EXPECT_EQ(problem(craftedMany(4000, smallStream, true, false)), "");
    EXPECT_EQ(problem(craftedMany(4, stored64, false, false)), "");
    EXPECT_EQ(problem(craftedMany(1, stream16, true, false)), "");
}

// A movie file too large, or whose header or tree is wrong, is refused from its size, header
// and tree alone, before its bytes are read; what passes is then read and checked whole.
TEST_F(MovieBundleTest, FilesOfNoMovieLayoutAreRefusedBeforeTheyAreRead) {
    const QByteArray small = qCompress(QByteArray("var a = 1"));
    const std::string smallStream(small.constData(), static_cast<std::size_t>(small.size()));
    Crafted farTree = crafted("import QtQuick");
    put32(farTree.bytes, 8, 0x7fffffff);
    Crafted hugeFolder = crafted("import QtQuick");
    put32(hugeFolder.bytes, hugeFolder.root() + 6, 0x7fffffff);
    Crafted farData = crafted("import QtQuick");
    put32(farData.bytes, farData.file() + 10, 0x7ffffff0);
    Crafted loop = crafted("import QtQuick");
    put32(loop.bytes, loop.root() + 10, 0);  // the root is its own entry
    struct Case {
        const char* what;
        Bytes bytes;
        std::size_t size;  // the file's size, past its bytes (a sparse file): 0, as they are
        std::string why;
    };
    const std::string tooLarge =
        "larger than " + std::to_string(platform::qt::kMaxBundleFileBytes >> 20) + " MiB";
    const std::vector<Case> cases = {
        {"a real movie", test::sampleMovie("olum/f2/o_f2_a1.mmv"), 0, ""},
        {"a 600 MB file", test::sampleMovie("olum/f2/o_f2_a1.mmv"), std::size_t{600} << 20,
         tooLarge},
        {"just over the size", crafted("import QtQuick").bytes,
         platform::qt::kMaxBundleFileBytes + 1, tooLarge},
        {"no bundle", Bytes{'h', 'e', 'l', 'l', 'o'}, 0, "no bundle header"},
        {"a tree past the end", farTree.bytes, 0, "bundle header points past the end"},
        {"a folder of two billion", hugeFolder.bytes, 0, "folder entries outside the tree"},
        {"file data past the end", farData.bytes, 0, "file data outside the bundle"},
        {"a folder holding itself", loop.bytes, 0, "tree node reached twice"},
        {"5000 small files", craftedMany(5000, smallStream, true, false), 0,
         "more than 4096 entries"},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = dir.path().toStdString() + "/movie.mmv";
    for (const Case& c : cases) {
        ASSERT_TRUE(platform::Files::write(path, c.bytes)) << c.what;
        if (c.size > 0)
            std::filesystem::resize_file(path, c.size);
        EXPECT_EQ(platform::qt::movieFileLayoutProblem(path), c.why) << c.what;
    }
    EXPECT_EQ(platform::qt::movieFileLayoutProblem(path + ".none"), "the file cannot be read");
}

// A bounded random-mutation run over real bundles, from a fixed seed: every mutant goes through
// the check and, when it passes, Qt's resource loader; some go through a whole movie load.
TEST_F(MovieBundleTest, MutatedBundlesNeverCrashTheCheckOrTheLoad) {
    const std::vector<Bytes> seeds = {
        test::movieBundle({{"main.qml", test::movieQml(10, 24)},
                           {"parts/data.js", "var words = \"" + std::string(400, 'w') + "\""}}),
        test::sampleMovie("olum/f2/o_f2_i1.mmv"),
        crafted(test::movieQml(10, 24), true).bytes,
    };
    for (const Bytes& s : seeds)
        ASSERT_FALSE(s.empty());
    std::mt19937 rng(20261231);
    const std::uint32_t interesting[] = {0, 1, 2, 0x7f, 0xff, 0xffff, 0x7fffffff, 0xffffffff};
    int passed = 0;
    constexpr int kMutants = 20000;
    for (int i = 0; i < kMutants; ++i) {
        Bytes b = seeds[rng() % seeds.size()];
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits && b.size() > 4; ++e) {
            // Most edits hit the header and the tree (the end of the file), where offsets live.
            const std::size_t near = rng() % 2 ? rng() % 24 : b.size() - 1 - rng() % 64;
            const std::size_t at = rng() % 3 ? near % b.size() : rng() % b.size();
            switch (rng() % 5) {
                case 0:
                    b[at] = static_cast<std::uint8_t>(rng());
                    break;
                case 1:
                    if (at + 4 <= b.size())
                        put32(b, at,
                              rng() % 2 ? interesting[rng() % 8]
                                        : static_cast<std::uint32_t>(rng() % (b.size() + 64)));
                    break;
                case 2:
                    b.resize(rng() % b.size());
                    break;
                case 3:
                    b[at] ^= static_cast<std::uint8_t>(1u << (rng() % 8));
                    break;
                default:
                    b.insert(b.begin() + at, rng() % 8, static_cast<std::uint8_t>(rng()));
                    break;
            }
        }
        passed += test::exerciseMovieBundle(b.data(), b.size());
        if (i % 100 == 0)
            loads(b);
    }
    EXPECT_GT(passed, 0) << "some mutants stay sound bundles and reach the loader";
    EXPECT_EQ(problem(seeds[0]), "");
    EXPECT_TRUE(loads(seeds[0]));
}

}  // namespace
}  // namespace miraty
