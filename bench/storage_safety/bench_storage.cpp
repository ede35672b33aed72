/*
 * Builds on disk the storage that the app is then started on: a score table filled through SQLite,
 * the sample packs extracted from their archives, and one pack enlarged together with its
 * manifest. Growing a pack needs the packs placed first, since it extends the manifest found
 * there. SQL run through exec ends the whole process with code 2 on an error, while the pack
 * functions report failure by their result.
 */
#include "storage_safety/bench_storage.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <random>

#include "catalogue/catalogue.h"
#include "content/extraction.h"
#include "content/lesson_manifest.h"
#include "platform/digest.h"
#include "platform/files.h"

namespace fs = std::filesystem;

namespace miraty::bench {

namespace {

std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error ? error : "sqlite failed");
        std::exit(2);
    }
}

}  // namespace

void makeScores(const std::string& path, int rows) {
    fs::create_directories(fs::path(path).parent_path());
    fs::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, readText(std::string(MIRATY_SOURCE_DIR) + "/assets/db/schema.sql"));
    // One transaction holds all the inserts; without it SQLite would commit each row by itself,
    // far slower for tens of thousands of rows.
    exec(db, "BEGIN");
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO TESTS VALUES (?1, '7', ?2, 'Mon Jan 5 10:00:00 GMT+0330 2026')",
                       -1, &st, nullptr);
    for (int i = 0; i < rows; ++i) {
        // Row 13 becomes o_f2_i13 with score 2. The ids repeat after 96 rows (the least common
        // multiple of 12 and 32), so 1000 rows are many results for 96 tests.
        const std::string id = "o_f" + std::to_string(i % 12 + 1) + "_i" + std::to_string(i % 32);
        const std::string score = std::to_string(i % 4 + 1);
        sqlite3_bind_text(st, 1, id.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, score.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    exec(db, "COMMIT");
    sqlite3_close(db);
}

bool placeSharedPacks(const std::string& storage) {
    // Pack names are appended to this with a plain +, so kStorageRoot has to end in a slash.
    const std::string root = (fs::path(storage) / catalogue::kStorageRoot).string();
    fs::create_directories(root);
    // After one failure the && skips the later extraction, though its archive is still copied.
    bool ok = true;
    for (const std::string pack : {"tashvigh", "tizer"}) {
        const std::string archive = root + pack + ".zip";
        fs::copy_file(std::string(MIRATY_SAMPLE_CONTENT_DIR) + "/kalvenor/miraty/" + pack + ".zip",
                      archive, fs::copy_options::overwrite_existing);
        content::ExtractionOptions options;
        options.placedLast = pack;  // as the shell installs them: the folder, with its manifest
        // The extraction deletes the copy it installed.
        ok = ok && content::extractArchive(archive, root, options).ok;
    }
    return ok;
}

bool growSharedPack(const std::string& storage, int megabytes) {
    const std::string pack = (fs::path(storage) / catalogue::kStorageRoot / "tashvigh").string();
    const std::string manifestPath = content::manifestPathFor(pack, true);
    auto manifest = content::readManifest(manifestPath);
    if (!manifest)
        return false;
    // Widened before the shift, so the size is computed in size_t: 25 gives 26214400 bytes.
    platform::Bytes bytes(static_cast<std::size_t>(megabytes) << 20);
    // The fixed seed gives the same bytes, and so the same digest, on every run.
    std::mt19937_64 random(27);
    for (auto& b : bytes)
        b = static_cast<std::uint8_t>(random());
    const std::string name = "grown.mmv";
    if (!platform::Files::write(pack + "/" + name, bytes))
        return false;
    // Size and digest come from the very bytes written, so a hash of the whole pack still agrees
    // with its manifest.
    manifest->push_back({name, bytes.size(), platform::sha256Hex(bytes)});
    return content::writeManifest(manifestPath, *manifest);
}

}  // namespace miraty::bench
