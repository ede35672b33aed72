/*
 * Makes score databases damaged in repeatable ways and works out how many score rows should
 * survive. putBrokenDatabase() picks a recipe by name: the two that damage a filled database count
 * its rows with rowsOnWholeLeafPages() while the file is still intact, and only then cut or
 * scribble. The others start afresh and return a fixed count.
 */
#include "broken_databases.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "sql_files.h"

namespace miraty::test {
namespace {

namespace fs = std::filesystem;

std::string shippedSchema() {
    std::ifstream in(std::string(MIRATY_SOURCE_DIR) + "/assets/db/schema.sql");
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void writeBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

// putBrokenDatabase() compares against these exact strings, so a new kind needs a branch there; a
// name without one returns 0 and makes no file.
const std::vector<std::string>& brokenDatabaseKinds() {
    static const std::vector<std::string> kinds = {"random bytes",
                                                   "zero bytes",
                                                   "a folder",
                                                   "another app's SQLite file",
                                                   "a newer schema version",
                                                   "a damaged page",
                                                   "a copy cut short",
                                                   "a scribbled page among the score rows"};
    return kinds;
}

void putScoreDatabase(const std::string& path, int rows) {
    fs::create_directories(fs::path(path).parent_path());
    // SQLite takes an empty file as an empty database, and emptying it drops whatever an earlier
    // call left.
    writeBytes(path, "");
    std::string sql = shippedSchema() + "BEGIN;";
    for (int i = 0; i < rows; ++i) {
        // Row 45 gets 't5_i1', score '2' and second 45; test ids come round again every 40 rows.
        sql += "INSERT INTO TESTS VALUES ('t" + std::to_string(i % 40) + "_i1', '7', '" +
               std::to_string(i % 4 + 1) + "', 'Mon Jan 5 10:00:" + std::to_string(i % 60) +
               " GMT+0330 2026');";
    }
    runSql(path, sql + "COMMIT;");
}

std::size_t rowsOnWholeLeafPages(const std::string& path, std::size_t cut,
                                 const std::vector<std::size_t>& scribbled) {
    const std::vector<std::string> size = queryRows(path, "PRAGMA page_size");
    const std::size_t pageSize = size.empty() ? 4096 : std::stoul(size[0]);
    std::size_t rows = 0;
    // Each cell of a table leaf page is one row, while interior pages hold only child pointers and
    // keys. A result reads "7|52" for page 7 with 52 cells.
    for (const std::string& row : queryRows(path,
                                            "SELECT pageno || '|' || ncell FROM dbstat"
                                            " WHERE name = 'TESTS' AND pagetype = 'leaf'")) {
        const std::size_t page = std::stoul(row.substr(0, row.find('|')));
        const std::size_t cells = std::stoul(row.substr(row.find('|') + 1));
        // Pages count from 1, so page * pageSize is where a page ends: with 4096-byte pages and a
        // cut at 10000, page 2 ends at 8192 and stays, page 3 ends at 12288 and is lost.
        const bool lost = page * pageSize > cut ||
                          std::find(scribbled.begin(), scribbled.end(), page) != scribbled.end();
        if (!lost)
            rows += cells;
    }
    return rows;
}

void cutFile(const std::string& path, std::size_t bytes) {
    fs::resize_file(path, bytes);
}

void scribblePage(const std::string& path, std::size_t page, std::size_t pageSize) {
    std::string bytes = readBytes(path);
    for (std::size_t i = (page - 1) * pageSize; i < page * pageSize && i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(0xA5);
    writeBytes(path, bytes);
}

std::size_t putBrokenDatabase(const std::string& kind, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    if (kind == "a copy cut short") {
        putScoreDatabase(path, 3000);
        // The cut may land inside a page: 11 pages of 4096 bytes give 27033, so pages 1 to 6 stay
        // whole and page 7 is broken.
        const std::size_t cut = fs::file_size(path) * 6 / 10;
        const std::size_t readable = rowsOnWholeLeafPages(path, cut);
        cutFile(path, cut);
        return readable;
    }
    if (kind == "a scribbled page among the score rows") {
        putScoreDatabase(path, 3000);
        // A page a third of the way in, 20 of 60; the 4096 matches scribblePage()'s default page
        // size.
        const std::size_t page = fs::file_size(path) / 4096 / 3;
        const std::size_t readable = rowsOnWholeLeafPages(path, fs::file_size(path), {page});
        scribblePage(path, page);
        return readable;
    }
    if (kind == "random bytes") {
        std::string bytes(8192, '\0');
        unsigned state = 12345;
        // A fixed seed gives the same bytes on each run; the shift takes higher bits, as the low
        // ones of such a generator repeat after short cycles.
        for (char& c : bytes)
            c = static_cast<char>((state = state * 1103515245u + 12345u) >> 16);
        writeBytes(path, bytes);
    } else if (kind == "zero bytes") {
        writeBytes(path, "");
    } else if (kind == "a folder") {
        fs::create_directories(path + "/inside");
        writeBytes(path + "/inside/note.txt", "kept");
    } else if (kind == "another app's SQLite file") {
        writeBytes(path, "");
        runSql(path, "CREATE TABLE notes (body TEXT); INSERT INTO notes VALUES ('hello');");
    } else if (kind == "a newer schema version") {
        writeBytes(path, "");
        runSql(path, shippedSchema() +
                         "INSERT INTO TESTS VALUES ('o_f1_i1', '7', '3', 'd');"
                         "PRAGMA user_version = 99;");
    } else if (kind == "a damaged page") {
        writeBytes(path, "");
        runSql(path, shippedSchema());
        std::string bytes = readBytes(path);
        // The first 100 bytes are SQLite's file header, kept so that the file still presents
        // itself as a database.
        for (std::size_t i = 100; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(0xA5);  // every page after the header scribbled over
        writeBytes(path, bytes);
    }
    return kind == "a newer schema version" ? 1 : 0;
}

}  // namespace miraty::test
