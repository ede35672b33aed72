#pragma once
// A new, empty report database for one test, on either backend:
//   TestDatabase db(Backend::Postgres);    // a new database on the tests' PostgreSQL server
//   auto store = openReportDatabase(db.address(), &error);
// The PostgreSQL server is the one postgres.sh started for this test program (its connection
// string is in the file MIRATY_POSTGRES_URL_FILE); each TestDatabase creates its own database
// there and drops it at the end. An SQLite database is a file in a new temporary folder.
#include <ostream>
#include <string>

namespace miraty::test {

enum class Backend { Sqlite, Postgres };

const char* backendName(Backend backend);
// How a backend reads in test names and failure messages.
inline void PrintTo(Backend backend, std::ostream* os) {
    *os << backendName(backend);
}

class TestDatabase {
  public:
    explicit TestDatabase(Backend backend);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // The --database argument: a file path or a postgresql:// connection string.
    const std::string& address() const { return address_; }
    // Runs SQL directly on the database (as an operator with psql or sqlite3 would).
    bool run(const std::string& sql) const;
    // A temporary folder that lives as long as the object.
    const std::string& folder() const { return folder_; }

  private:
    Backend backend_;
    std::string folder_, address_, name_;
};

}  // namespace miraty::test
