/*
 * Turns the catalogue's report lists into the layout by which posted kar1 texts are checked and
 * shown. The groups are built once and fix both the number of values expected and their order.
 * Parsing yields a flat list, which the table code deals out again over the same groups. The page
 * builder takes stored reports as raw text and escapes their fields on the way into the HTML, so a
 * malformed report still appears, as its own text instead of a table.
 */
#include "report_card.h"

#include "catalogue/catalogue.h"
#include "catalogue/deployment.h"
#include "common/markup.h"

namespace miraty::devserver {

// The lambda runs on the first call alone. Initialisation of a local static is thread-safe, so
// server threads may race here, and the returned reference stays valid for later calls.
const std::vector<ReportGroup>& reportGroups() {
    static const std::vector<ReportGroup> groups = [] {
        const catalogue::Catalogue catalogue(catalogue::kDefaultMovieExtension);
        std::vector<ReportGroup> out;
        for (const catalogue::ReportSubject& list : catalogue.reportSubjects()) {
            const catalogue::Subject* subject = catalogue.subjectByPlanet(list.planet);
            // A list whose planet has no subject is titled with its page instead, so its values
            // keep their place in the order.
            ReportGroup group{subject ? subject->persianName : list.page, {}};
            for (const catalogue::ReportRow& row : list.rows)
                group.valueNames.push_back(row.value);
            out.push_back(std::move(group));
        }
        return out;
    }();
    return groups;
}

std::size_t reportValueCount() {
    std::size_t n = 0;
    for (const ReportGroup& g : reportGroups())
        n += g.valueNames.size();
    return n;
}

// Accepts one digit from 0 to 4 between commas: "0,4,2" gives {0, 4, 2} before the count is
// checked. "10" fails on length, and an empty text or a trailing comma fails because it leaves an
// empty part.
std::optional<std::vector<int>> parseReportValues(const std::string& kar1) {
    std::vector<int> values;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = kar1.find(',', start);
        const std::string part =
            kar1.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (part.size() != 1 || part[0] < '0' || part[0] > '4')
            return std::nullopt;
        values.push_back(part[0] - '0');
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    // Checked last, so a well-formed list that is too short or too long is refused as well.
    if (values.size() != reportValueCount())
        return std::nullopt;
    return values;
}

std::string htmlEscape(const std::string& text) {
    return tools::markupEscaped(text);
}

namespace {

std::string valuesTable(const std::string& kar1) {
    const auto values = parseReportValues(kar1);
    if (!values)
        return "<p class=\"malformed\">kar1: <code>" + htmlEscape(kar1) + "</code></p>\n";
    std::string html = "<table>\n";
    // Runs on across the groups without a reset. It cannot pass the end, because
    // parseReportValues() accepted exactly as many values as the groups have names.
    std::size_t i = 0;
    for (const ReportGroup& group : reportGroups()) {
        html += "<tr><th>" + htmlEscape(group.title) + "</th>";
        for (const std::string& name : group.valueNames)
            html += "<td title=\"" + htmlEscape(name) + "\">" + std::to_string((*values)[i++]) +
                    "</td>";
        html += "</tr>\n";
    }
    return html + "</table>\n";
}

}  // namespace

std::string reportsPage(const std::vector<StoredReport>& reports) {
    std::string html =
        "<!DOCTYPE html>\n<html lang=\"fa\" dir=\"rtl\"><head><meta charset=\"utf-8\">"
        "<title>کارنامه‌های دریافت‌شده</title><style>"
        "body{font-family:sans-serif}td,th{border:1px solid #999;padding:2px 6px}"
        "table{border-collapse:collapse;margin-bottom:1em}th{text-align:right}"
        "</style></head><body>\n<h1>کارنامه‌های دریافت‌شده (" +
        std::to_string(reports.size()) + ")</h1>\n";
    // Walks backwards because the store hands out its reports oldest first.
    for (auto it = reports.rbegin(); it != reports.rend(); ++it) {
        html += "<section class=\"report\"><h2>learner <span class=\"id\">" + htmlEscape(it->id1) +
                "</span></h2>\n<p>received <span class=\"time\">" + htmlEscape(it->received) +
                "</span> UTC, grade <span class=\"grade\">" + htmlEscape(it->grade1) +
                "</span></p>\n" + valuesTable(it->kar1) + "</section>\n";
    }
    return html + "</body></html>\n";
}

}  // namespace miraty::devserver
