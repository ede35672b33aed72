#pragma once
// The report value list as the app posts it in kar1: 71 whole numbers 0 to 4 joined by ","
// (no blanks, no leading zeros), in the order of the catalogue's report lists.
#include <optional>
#include <string>
#include <vector>

#include "report_store.h"

namespace miraty::devserver {

struct ReportGroup {
    std::string title;                    // Persian subject name
    std::vector<std::string> valueNames;  // "k_o_f2", in list order
};

// The catalogue's report lists, in upload order.
const std::vector<ReportGroup>& reportGroups();
// Number of values of a whole list (71).
std::size_t reportValueCount();

// The values, or nullopt when kar1 is not exactly such a list.
std::optional<std::vector<int>> parseReportValues(const std::string& kar1);

// Text safe inside HTML element content and attribute values.
std::string htmlEscape(const std::string& text);

// The report listing page (UTF-8 HTML): one block per report, newest first.
std::string reportsPage(const std::vector<StoredReport>& reports);

}  // namespace miraty::devserver
