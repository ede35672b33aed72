#pragma once
// The teachers' pages (UTF-8 HTML, right to left, Persian digits) and the CSV export of the
// stored report cards.
//   overview: the newest report card of every learner, a mean per subject
//   learner:  one learner's history; per subject each lesson's grade word on every card and a
//             small chart of the subject's mean across the cards
#include <string>
#include <vector>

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
std::string overviewPage(const std::vector<StoredCard>& latest);
std::string learnerPage(const std::string& learnerId, const std::vector<StoredCard>& history);

// The export: a header line, then one line per card (CRLF line ends).
std::string csvHeader();
std::string csvLine(const StoredCard& card);

}  // namespace miraty::reportserver
