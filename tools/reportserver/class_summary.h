#pragma once
// What a class's learners come to together, from each learner's newest report card: the class
// average per subject (the mean of the learners' subject means, over those who have done a
// lesson of it) for the class view, and the per-class CSV export a teacher opens in a
// spreadsheet: one line per learner with name, class, each lesson's latest grade and the mean
// per subject, in UTF-8 with a byte-order mark (so a spreadsheet reads the Persian right).
#include <string>
#include <vector>

#include "report_database.h"

namespace miraty::reportserver {

struct SubjectAverage {
    double mean = 0;   // over the learners counted
    int learners = 0;  // learners with a lesson of the subject done on their newest card
};

// Per subject, in the report card's order.
std::vector<SubjectAverage> subjectAverages(const std::vector<OverviewRow>& rows);

// The export's first line, with the byte-order mark before it (CRLF line ends).
std::string classCsvHeader();
std::string classCsvLine(const OverviewRow& row);

}  // namespace miraty::reportserver
