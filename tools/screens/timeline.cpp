/*
 * Lists the app's screens as groups and renders them as a text table. timelineGroups fixes the
 * order, with the catalogue's hubs and pages between the fixed screens, and timelineText writes
 * one line per group without reordering.
 */
#include "timeline.h"

#include <algorithm>
#include <sstream>

namespace miraty::screens {

std::vector<TimelineGroup> timelineGroups(const catalogue::Catalogue& catalogue) {
    std::vector<TimelineGroup> groups = {
        {"-", 1, "start/FirstScreen.qml"},
        {"-", 1, "start/SecondScreen.qml"},
        {"-", 81, "start/SplashPosition.qml"},
        {"maina", 1, "menu/MainMenu.qml"},
    };
    for (const auto& subject : catalogue.subjects())
        groups.push_back({subject.hubLabel, 1, kHubFile});
    // One group per page, however many positions it has; they go into its count.
    for (const auto& page : catalogue.pages())
        groups.push_back({page.label, page.positions, kPageFile});
    groups.push_back({"loader", 1, "player/Loader.qml"});
    groups.push_back({"karnameh", 1, "report/Karnameh.qml"});
    // report pages in the order of the overview's buttons: science, Persian, dictation,
    // mathematics, social studies
    for (const char* page : {"k_olum", "k_farsi", "k_dikte", "k_riazi", "k_ejtemai"})
        if (const auto* report = catalogue.reportSubject(page))
            groups.push_back({report->page, 1, kReportFile});
    return groups;
}

std::string timelineText(const std::vector<TimelineGroup>& groups) {
    std::ostringstream out;
    out << "# label   count   screen file (relative to the screens folder)\n";
    for (const auto& group : groups) {
        std::string label = group.label;
        // Pads to 10 characters but always adds a space: "maina" grows to 10, and a label of 12
        // characters to 13, so it never runs into the count.
        label.resize(std::max<std::size_t>(label.size() + 1, 10), ' ');
        std::string count = std::to_string(group.count);
        count.resize(8, ' ');
        out << label << count << group.file << "\n";
    }
    return out.str();
}

}  // namespace miraty::screens
