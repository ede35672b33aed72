/*
 * Turns learners' latest reports into subject averages for a class and into a CSV table with one
 * line per learner. A report is a flat list of values, group after group in the order of
 * reportGroups(), so subjectAverages and classCsvLine walk it with a running offset.
 * classCsvHeader follows the same order, and its columns have to stay in step with those of
 * classCsvLine.
 */
#include "class_summary.h"

#include <cstdio>

#include "devserver/report_card.h"
#include "teachers_page.h"

namespace miraty::reportserver {
namespace {

using devserver::ReportGroup;
using devserver::reportGroups;

// Lets spreadsheet programs recognise the table as UTF-8, which its Persian headings need.
constexpr const char* kByteOrderMark = "\xEF\xBB\xBF";

// A learner without a report and one whose report does not parse both give an empty list.
std::vector<int> valuesOf(const OverviewRow& row) {
    if (!row.latest)
        return {};
    return devserver::parseReportValues(row.latest->values).value_or(std::vector<int>{});
}

std::string asciiDecimal(double value) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f", value);
    return text;
}

}  // namespace

// Averages the learners' own means, counting only those whose result is done: means of 3 and 4 and
// one learner not done give 3.5 with learners = 2.
std::vector<SubjectAverage> subjectAverages(const std::vector<OverviewRow>& rows) {
    std::vector<SubjectAverage> out(reportGroups().size());
    std::vector<double> sums(out.size(), 0);
    for (const OverviewRow& row : rows) {
        const std::vector<int> values = valuesOf(row);
        if (values.empty())
            continue;
        std::size_t first = 0;
        for (std::size_t g = 0; g < out.size(); ++g) {
            const std::size_t count = reportGroups()[g].valueNames.size();
            const SubjectResult result = subjectResult(values, first, count);
            if (result.done) {
                sums[g] += result.mean;
                ++out[g].learners;
            }
            // Moves on even when the subject is not done, or the later groups would read the wrong
            // values.
            first += count;
        }
    }
    // A subject without learners gets 0 instead of a division by zero.
    for (std::size_t g = 0; g < out.size(); ++g)
        out[g].mean = out[g].learners ? sums[g] / out[g].learners : 0;
    return out;
}

std::string classCsvHeader() {
    std::string line = std::string(kByteOrderMark) + "شناسه,نام,کلاس,تاریخ آخرین کارنامه (UTC)";
    for (const ReportGroup& group : reportGroups()) {
        // Only the part after the last "_f" is kept: "a_f3" gives the group's title and "3".
        for (const std::string& name : group.valueNames)
            line += "," + csvField(group.title + " " + name.substr(name.rfind("_f") + 2));
        line += "," + csvField("میانگین " + group.title);
    }
    return line + "\r\n";
}

std::string classCsvLine(const OverviewRow& row) {
    std::string line = csvField(row.learner.learnerId) + "," + csvField(row.learner.name) + "," +
                       csvField(row.learner.className) + "," +
                       (row.latest ? csvField(row.latest->received) : "");
    const std::vector<int> values = valuesOf(row);
    std::size_t first = 0;
    for (const ReportGroup& group : reportGroups()) {
        const std::size_t count = group.valueNames.size();
        // A missing value, or one of 0 or less, leaves its cell empty but keeps its comma, so
        // later columns stay under their headings.
        for (std::size_t i = first; i < first + count; ++i)
            line += "," + (i < values.size() && values[i] > 0 ? std::to_string(values[i]) : "");
        const SubjectResult result =
            values.empty() ? SubjectResult{} : subjectResult(values, first, count);
        line += "," + (result.done ? asciiDecimal(result.mean) : "");
        first += count;
    }
    return line + "\r\n";
}

}  // namespace miraty::reportserver
