#pragma once
// The timeline of the app's screens, one group of positions per line:
//   label  count  file
// in this order: first screen, second screen, the 81 splash positions, "maina", the eight
// hubs, the lesson pages (a page of several positions is one group: its later positions
// count under its label), "loader", "karnameh" and the report pages.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace miraty::screens {

struct TimelineGroup {
    std::string label;  // "-" for positions without a label
    int count = 1;
    std::string file;  // relative to the screens folder
};

std::vector<TimelineGroup> timelineGroups(const catalogue::Catalogue& catalogue);
std::string timelineText(const std::vector<TimelineGroup>& groups);

// The one screen every hub shows, every lesson page and every report page (hand-written, drawn
// from the catalogue's layout), relative to the screens folder.
inline constexpr const char* kHubFile = "hubs/Hub.qml";
inline constexpr const char* kPageFile = "pages/LessonPage.qml";
inline constexpr const char* kReportFile = "report/ReportPage.qml";

}  // namespace miraty::screens
