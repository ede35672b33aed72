// The report lists of the report card, in upload order. Each row averages the exercises of one
// lesson page; the science tests are scored but do not count.
#include <array>

#include "catalogue/rules.h"

namespace miraty::catalogue::rules {
namespace {

struct ReportDefinition {
    int planet;
    const char* itemPrefix;
    const char* page;
    int scrollRange;
    const char* moveHandler;
    const char* stopHandler;
};

// Upload order: social studies, dictation, Persian, science, mathematics.
constexpr std::array<ReportDefinition, 5> kReports = {{
    {7, "ej", "k_ejtemai", 600, "Movekarej", "stopkarej"},
    {4, "d", "k_dikte", 1300, "Movekard", "stopkard"},
    {2, "ns", "k_farsi", 300, "Movekarns", "stopkarns"},
    {5, "o", "k_olum", 300, "Movekaro", "stopkaro"},
    {6, "r", "k_riazi", 0, "", ""},
}};

ReportRow reportRow(const ReportDefinition& def, const Page& page) {
    ReportRow row;
    row.value = "k_" + std::string(def.itemPrefix) + "_f" + std::to_string(page.lesson);
    row.rowClip = row.value + "m";
    row.lesson = page.lesson;
    for (const PageItem& item : page.items) {
        if (item.kind == ItemKind::Exercise)
            row.testIds.push_back(item.testId);
    }
    return row;
}

}  // namespace

std::vector<ReportSubject> reportLists(const std::vector<Page>& pages) {
    std::vector<ReportSubject> lists;
    for (const ReportDefinition& def : kReports) {
        ReportSubject list;
        list.planet = def.planet;
        list.page = def.page;
        list.scrollRange = def.scrollRange;
        list.moveHandler = def.moveHandler;
        list.stopHandler = def.stopHandler;
        for (const Page& page : pages) {
            if (page.planet == def.planet)
                list.rows.push_back(reportRow(def, page));
        }
        lists.push_back(std::move(list));
    }
    return lists;
}

}  // namespace miraty::catalogue::rules
