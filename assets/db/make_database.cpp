// Builds a database file from an SQL script: make_database <schema.sql> <output file>.
// The file is built beside the output and renamed over it, so a failed run leaves no partial
// database behind.
#include <sqlite3.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: make_database <schema.sql> <output>\n";
        return 2;
    }
    std::ifstream in(argv[1]);
    if (!in) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    std::stringstream script;
    script << in.rdbuf();
    const std::string part = std::string(argv[2]) + ".part";
    std::remove(part.c_str());
    sqlite3* db = nullptr;
    char* message = nullptr;
    bool ok = sqlite3_open(part.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, script.str().c_str(), nullptr, nullptr, &message) == SQLITE_OK;
    if (!ok)
        std::cerr << (message ? message : sqlite3_errmsg(db)) << '\n';
    sqlite3_free(message);
    ok = sqlite3_close(db) == SQLITE_OK && ok;
    if (!ok || std::rename(part.c_str(), argv[2]) != 0) {
        std::remove(part.c_str());
        return 1;
    }
    return 0;
}
