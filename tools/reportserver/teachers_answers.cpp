/*
 * Turns the parameters of a request into database queries and the results into pages with a
 * status. Both answers work alike: they clamp the page number, query, fall back to the last page
 * when the one asked for lies past the end, and give 503 when the database fails. For a chosen
 * class the overview runs a second query for the averages.
 */
#include "teachers_answers.h"

#include <algorithm>

#include "common/arguments.h"
#include "shown_text.h"
#include "teachers_page.h"

namespace miraty::reportserver {
namespace {

// In bytes, not letters: Persian letters take two each in UTF-8, so about 50 fit.
constexpr std::size_t kMaxFilterBytes = 100;
// A class's averages are over at most this many of its learners (a class has tens).
constexpr int kAveragedLearners = 5000;
constexpr const char* kUnavailable = "پایگاه داده در دسترس نیست.";

// Page N (from 1) of a parameter; 1 when absent or not a whole number.
std::int64_t pageOf(const QueryParameter& parameter) {
    // The upper limit also keeps the offset computed from the page well within 64 bits.
    return tools::wholeNumber(parameter("page"), 1, 1000000000).value_or(1);
}

PageAnswer unavailable() {
    return {503, loginPage(kUnavailable)};
}

}  // namespace

PageAnswer overviewAnswer(ReportDatabase& db, const QueryParameter& parameter) {
    OverviewQuery query;
    query.className = cutToCharacters(parameter("class"), kMaxFilterBytes);
    query.search = cutToCharacters(parameter("q"), kMaxFilterBytes);
    const auto& keys = overviewSortKeys();
    const auto key = std::find(keys.begin(), keys.end(), parameter("sort"));
    // An unknown sort key falls back to the first one.
    query.sortColumn = key == keys.end() ? 0 : static_cast<int>(key - keys.begin());
    query.descending = parameter("order") == "desc";
    query.limit = kLearnersPerPage;
    query.offset = (pageOf(parameter) - 1) * query.limit;
    auto result = db.overview(query);
    if (result && result->rows.empty() && query.offset > 0 && result->total > 0) {
        // With 45 learners and 20 to a page, 44 / 20 * 20 gives offset 40.
        query.offset = (result->total - 1) / query.limit * query.limit;  // the last page
        result = db.overview(query);
    }
    if (!result)
        return unavailable();
    if (query.className.empty())
        return {200, overviewPage(*result, query)};
    OverviewQuery whole;  // every learner of the class, for its averages
    // The search is not copied, so the averages stay those of the class while the page shows
    // matches.
    whole.className = query.className;
    whole.limit = kAveragedLearners;
    const auto everyone = db.overview(whole);
    if (!everyone)
        return unavailable();
    const std::vector<SubjectAverage> averages = subjectAverages(everyone->rows);
    return {200, overviewPage(*result, query, &averages,
                              static_cast<std::int64_t>(everyone->rows.size()))};
}

PageAnswer learnerAnswer(ReportDatabase& db, const QueryParameter& parameter) {
    const std::string id = parameter("id");
    std::int64_t page = pageOf(parameter);
    auto history = db.history(id, (page - 1) * kCardsPerPage, kCardsPerPage);
    if (history && history->cards.empty() && page > 1 && history->total > 0) {
        // page is changed too, so that learnerPage() is given the number of the page really shown.
        page = (history->total - 1) / kCardsPerPage + 1;
        history = db.history(id, (page - 1) * kCardsPerPage, kCardsPerPage);
    }
    if (!history)
        return unavailable();
    return {200, learnerPage(id, *history, page)};
}

}  // namespace miraty::reportserver
