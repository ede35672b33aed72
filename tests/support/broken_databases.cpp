#include "broken_databases.h"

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

const std::vector<std::string>& brokenDatabaseKinds() {
    static const std::vector<std::string> kinds = {
        "random bytes",           "zero bytes",    "a folder", "another app's SQLite file",
        "a newer schema version", "a damaged page"};
    return kinds;
}

void putBrokenDatabase(const std::string& kind, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    if (kind == "random bytes") {
        std::string bytes(8192, '\0');
        unsigned state = 12345;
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
        for (std::size_t i = 100; i < bytes.size(); ++i)
            bytes[i] = static_cast<char>(0xA5);  // every page after the header scribbled over
        writeBytes(path, bytes);
    }
}

}  // namespace miraty::test
