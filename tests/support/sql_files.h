#pragma once
// SQLite database files read and changed directly, as a template's author or a school's
// operator would, beside the app's own access.
#include <string>
#include <vector>

namespace miraty::test {

// Runs SQL (one or more statements) on the database file; a failure fails the test.
void runSql(const std::string& path, const std::string& sql);

// The rows a query returns, each as its columns joined by "|" (NULL as "NULL"); nothing when
// the file cannot be opened. The texts in parameters are bound to ?1, ?2, ...
std::vector<std::string> queryRows(const std::string& path, const std::string& query,
                                   const std::vector<std::string>& parameters = {});

}  // namespace miraty::test
