#pragma once
// The teachers' pages (UTF-8 HTML, right to left, Persian digits) and the CSV export of the
// stored report cards. Ids, names and classes are shown isolated from their neighbours, with
// any character that could reorder or hide others made visible (shown_text.h).
//   overview: a page of learners with name, class and the newest report card, a mean per
//             subject over the lessons done with their count; filter, search, sort, pages
//   learner:  a page of one learner's cards; per subject each lesson's grade word on every
//             card and a small chart of the subject's mean across the cards
// Both read at a phone's width and print one learner to a sheet, in colour, without buttons.
#include <string>
#include <vector>

#include "class_summary.h"
#include "report_database.h"

namespace miraty::reportserver {

// The four grade words of the report card, for values 4, 3, 2 and 1; 0 (no grade) has none.
std::string gradeWord(int value);
// ASCII digits replaced by Persian ones.
std::string persianDigits(const std::string& text);

// A received time ("2026-12-31 08:34:38", UTC) as the pages show it: the Solar Hijri date and
// the time of day in Iran (UTC+03:30), Persian digits, with between in the middle
// ("۱۴۰۵/۱۰/۱۰ ۱۲:۰۴").
std::string shownTimeText(const std::string& received, const char* between);

std::string loginPage(const std::string& message);
// A subject's lessons on one card: done are those with a grade (1 to 4), mean is over them.
struct SubjectResult {
    int done = 0;
    int lessons = 0;
    double mean = 0;
};
SubjectResult subjectResult(const std::vector<int>& values, std::size_t first, std::size_t count);
// "۴٫۰ (۱ از ۲۲)", or "— (۰ از ۲۲)" with no lesson done.
std::string subjectText(const SubjectResult& result);

// Learners on one overview page, cards on one page of a learner's history.
constexpr int kLearnersPerPage = 50;
constexpr int kCardsPerPage = 24;

// averages: with a class picked, its subjects' averages over its learners (class_summary.h).
std::string overviewPage(const OverviewResult& result, const OverviewQuery& query,
                         const std::vector<SubjectAverage>* averages = nullptr,
                         std::int64_t averagedLearners = 0);
// page counts from 1 (the newest cards).
std::string learnerPage(const std::string& learnerId, const HistoryResult& history,
                        std::int64_t page);

// A CSV cell: quoted when it holds a comma, a quote or a line break; one that a spreadsheet
// would run as a formula (starting with =, +, -, @, tab, CR) gets a leading quote mark.
std::string csvField(const std::string& text);

// The export: a header line, then one line per card (CRLF line ends).
std::string csvHeader();
std::string csvLine(const StoredCard& card);

}  // namespace miraty::reportserver
