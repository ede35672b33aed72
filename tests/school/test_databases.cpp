/*
 * Gives a test a database and a folder of its own, both removed when its TestDatabase is
 * destroyed. SQLite's database is a file in that folder, while PostgreSQL's is created on a
 * running server whose url is read from a file, and the same url is used again to drop it. run()
 * opens a connection for each call, apart from those of the service under test.
 */
#include "test_databases.h"

#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "support/test_servers.h"

namespace miraty::test {
namespace {

std::string serverUrl() {
    std::ifstream in(MIRATY_POSTGRES_URL_FILE);
    std::string url;
    std::getline(in, url);
    if (url.empty())
        throw std::runtime_error(
            "no test PostgreSQL server: run the tests with ctest, which starts it "
            "(tests/school/postgres.sh)");
    return url;
}

// The url with its database name replaced: "postgresql://u@/miraty?host=..." -> ".../name?...".
std::string withDatabase(const std::string& url, const std::string& name) {
    // The search starts after "//" so that it finds the slash before the database name. The url
    // must have a "?" part, as substr() would throw without one.
    const std::size_t slash = url.find('/', url.find("//") + 2);
    const std::size_t query = url.find('?', slash);
    return url.substr(0, slash + 1) + name + url.substr(query);
}

bool runPostgres(const std::string& url, const std::string& sql) {
    PGconn* conn = PQconnectdb(url.c_str());
    bool ok = PQstatus(conn) == CONNECTION_OK;
    if (ok) {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);
        PGresult* r = PQexec(conn, sql.c_str());
        ok = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
    }
    // Needed after a failed connection too, since libpq still hands out an object to free.
    PQfinish(conn);
    return ok;
}

}  // namespace

const char* backendName(Backend backend) {
    return backend == Backend::Sqlite ? "Sqlite" : "Postgres";
}

TestDatabase::TestDatabase(Backend backend)
    : backend_(backend), folder_(makeTemporaryDir("miraty-reports")) {
    if (backend == Backend::Sqlite) {
        address_ = folder_ + "/reports.sqlite";
        return;
    }
    static std::atomic<int> counter{0};
    // The process id keeps test programs running side by side apart, and the counter does so for
    // databases within one process.
    name_ = "test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
    const std::string url = serverUrl();
    if (!runPostgres(url, "CREATE DATABASE " + name_))
        throw std::runtime_error("cannot create the test database " + name_);
    address_ = withDatabase(url, name_);
}

TestDatabase::~TestDatabase() {
    // FORCE ends connections that are still open, which would otherwise make the drop fail.
    if (backend_ == Backend::Postgres)
        runPostgres(serverUrl(), "DROP DATABASE IF EXISTS " + name_ + " WITH (FORCE)");
    std::error_code ec;
    // The form with an error code does not throw when removal fails, as a destructor must not.
    std::filesystem::remove_all(folder_, ec);
}

bool TestDatabase::run(const std::string& sql) const {
    if (backend_ == Backend::Postgres)
        return runPostgres(address_, sql);
    sqlite3* db = nullptr;
    bool ok = sqlite3_open(address_.c_str(), &db) == SQLITE_OK &&
              sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

}  // namespace miraty::test
