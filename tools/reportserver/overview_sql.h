#pragma once
// The overview's query, written once for both backends: every learner of the roster or of the
// cards, with their newest card, filtered by class and a search, sorted by a column of
// overviewSortKeys() and cut to a page. The sort column only picks among fixed expressions;
// the class, the search and the page are bound parameters:
//   1 the class ("" for all), 2 the search as a LIKE pattern (likePattern), 3 limit, 4 offset
// The page query returns: id, name, class, then seq, received, grade, values, sender of the
// newest card (NULL without one), then the number of learners matched (on every row, so one
// pass gives both); the count query returns that number alone, for a page past the end.
#include <string>

#include "report_database.h"

namespace miraty::reportserver {

struct SqlDialect {
    char parameter;            // '?' (SQLite: ?1) or '$' (PostgreSQL: $1)
    const char* receivedText;  // the received column as "YYYY-MM-DD HH:MM:SS", UTC
    const char* textOrder;     // appended to text sort keys ("" or a collation)
};

std::string overviewPageSql(const SqlDialect& dialect, const OverviewQuery& query);
std::string overviewCountSql(const SqlDialect& dialect);
// The search as a pattern matching any text that holds it, lowercase, its wildcards escaped.
std::string likePattern(const std::string& search);

}  // namespace miraty::reportserver
