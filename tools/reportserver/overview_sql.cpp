#include "overview_sql.h"

#include "devserver/report_card.h"

namespace miraty::reportserver {
namespace {

std::string parameter(const SqlDialect& d, int n) {
    return d.parameter + std::to_string(n);
}

// Every learner with name, class and the seq of their newest card, filtered by parameters 1
// and 2. Only the page's rows are joined to their cards' columns.
std::string shownLearners(const SqlDialect& d) {
    return "WITH latest AS (SELECT learner_id, max(seq) AS seq FROM report_cards"
           " GROUP BY learner_id),"
           " learners AS (SELECT learner_id FROM latest UNION SELECT learner_id FROM roster),"
           " shown AS (SELECT l.learner_id AS id, coalesce(r.name, '') AS name,"
           " coalesce(r.class_name, '') AS class_name, c.seq AS seq FROM learners l"
           " LEFT JOIN latest c ON c.learner_id = l.learner_id"
           " LEFT JOIN roster r ON r.learner_id = l.learner_id"
           " WHERE (" +
           parameter(d, 1) + " = '' OR r.class_name = " + parameter(d, 1) + ") AND (" +
           parameter(d, 2) + " = '%%' OR lower(l.learner_id) LIKE " + parameter(d, 2) +
           " ESCAPE '\\' OR lower(coalesce(r.name, '')) LIKE " + parameter(d, 2) +
           " ESCAPE '\\')) ";
}

// A subject's mean over its lessons done (values 1 to 4) on the newest card; NULL when none.
// Values are single digits joined by commas, so the subject's part of the list is one
// substring, and the number of lessons graded g is how much shorter it gets without g.
std::string subjectMean(std::size_t subject) {
    std::size_t first = 0;
    for (std::size_t i = 0; i < subject; ++i)
        first += devserver::reportGroups()[i].valueNames.size();
    const std::size_t count = devserver::reportGroups()[subject].valueNames.size();
    const std::string part = "substr(report_values, " + std::to_string(2 * first + 1) + ", " +
                             std::to_string(2 * count - 1) + ")";
    std::string sum, done;
    for (int grade = 1; grade <= 4; ++grade) {
        const std::string graded = "(length(" + part + ") - length(replace(" + part + ", '" +
                                   std::to_string(grade) + "', '')))";
        sum += (grade > 1 ? " + " : "") + std::to_string(grade) + " * " + graded;
        done += (grade > 1 ? " + " : "") + graded;
    }
    return "(" + sum + ") * 1.0 / NULLIF(" + done + ", 0)";
}

std::string sortKey(const SqlDialect& d, const OverviewQuery& query) {
    const std::string direction = query.descending ? " DESC" : " ASC";
    const std::string text = d.textOrder;
    const std::string byId = "id" + text;
    switch (query.sortColumn) {
        case 1:
            return "NULLIF(name, '')" + text + direction + " NULLS LAST, " + byId;
        case 2:
            return "NULLIF(class_name, '')" + text + direction + " NULLS LAST, name" + text + ", " +
                   byId;
        case 3:
            return "s.seq" + direction + " NULLS LAST, " + byId;
        default:
            if (query.sortColumn >= 4 &&
                static_cast<std::size_t>(query.sortColumn) < overviewSortKeys().size())
                return subjectMean(static_cast<std::size_t>(query.sortColumn - 4)) + direction +
                       " NULLS LAST, " + byId;
            return byId + direction;
    }
}

}  // namespace

const std::vector<std::string>& overviewSortKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> out = {"id", "name", "class", "received"};
        for (std::size_t i = 1; i <= devserver::reportGroups().size(); ++i)
            out.push_back("s" + std::to_string(i));
        return out;
    }();
    return keys;
}

std::string overviewPageSql(const SqlDialect& d, const OverviewQuery& query) {
    // The page is picked on the learners' short columns (the cards' values only where a
    // subject's mean sorts), numbered in order, then joined to its cards.
    return shownLearners(d) +
           ", page AS (SELECT s.id, s.name, s.class_name, s.seq, count(*) OVER () AS total,"
           " row_number() OVER (ORDER BY " +
           sortKey(d, query) +
           ") AS place FROM shown s LEFT JOIN report_cards v ON v.seq = s.seq"
           " ORDER BY place LIMIT " +
           parameter(d, 3) + " OFFSET " + parameter(d, 4) +
           ") SELECT p.id, p.name, p.class_name, k.seq, " + d.receivedText +
           ", k.grade, k.report_values, k.sender, p.total FROM page p"
           " LEFT JOIN report_cards k ON k.seq = p.seq ORDER BY p.place";
}

std::string overviewCountSql(const SqlDialect& d) {
    return shownLearners(d) + "SELECT count(*) FROM shown";
}

std::string likePattern(const std::string& search) {
    std::string pattern = "%";
    for (char c : search) {
        if (c == '%' || c == '_' || c == '\\')
            pattern += '\\';
        pattern += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return pattern + "%";
}

}  // namespace miraty::reportserver
