#pragma once
// What the teachers' overview and learner pages answer to a request, apart from the HTTP layer
// (which checks the teacher's session first and sends the answer with its private headers):
//   /teachers?class=C&q=TEXT&sort=KEY&order=desc&page=N
//   /teachers/learner?id=ID&page=N
// Unknown sort keys and pages out of range fall back to the first sort key and the nearest
// page; class and search are bound as parameters, never written into SQL.
#include <functional>
#include <string>

#include "report_database.h"

namespace miraty::reportserver {

struct PageAnswer {
    int status = 200;
    std::string html;
};

// The value of a query parameter of the request, "" when absent.
using QueryParameter = std::function<std::string(const std::string& name)>;

PageAnswer overviewAnswer(ReportDatabase& db, const QueryParameter& parameter);
PageAnswer learnerAnswer(ReportDatabase& db, const QueryParameter& parameter);

}  // namespace miraty::reportserver
