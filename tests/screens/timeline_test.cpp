// The built timeline: every screen label once, the start-up positions before "maina", the
// positions of the multi-position pages, and every position loading without QML warnings.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "screen_probe.h"

namespace miraty::test {
namespace {

// Both ends of a span are included, and gaps are written as separate spans: {{1, 6}, {8, 11}, {13,
// 17}} gives 6 + 4 + 5 = 15 labels, without numbers 7 and 12.
std::vector<std::string> range(const std::string& prefix, std::vector<std::pair<int, int>> spans) {
    std::vector<std::string> labels;
    for (auto [from, to] : spans)
        for (int n = from; n <= to; ++n)
            labels.push_back(prefix + std::to_string(n));
    return labels;
}

std::vector<std::string> screenLabels() {
    std::vector<std::string> labels = {"maina"};
    for (const auto& part :
         {range("PLANET", {{1, 8}}), range("p1_", {{1, 12}}),
          range("p2_", {{1, 6}, {8, 11}, {13, 17}}), range("p3_", {{1, 14}}),
          range("p4_", {{1, 6}, {8, 11}, {13, 17}}), range("p5_", {{1, 12}}),
          range("p6_", {{1, 7}}), range("p7_", {{1, 22}}), range("p8_", {{1, 10}})})
        labels.insert(labels.end(), part.begin(), part.end());
    for (const char* label :
         {"loader", "karnameh", "k_olum", "k_farsi", "k_dikte", "k_riazi", "k_ejtemai"})
        labels.push_back(label);
    return labels;
}

TEST(Timeline, CarriesEveryScreenLabelExactlyOnce) {
    const auto lines = readBuiltTimeline();
    std::map<std::string, int> seen;
    for (const auto& line : lines)
        if (line.label != "-")
            ++seen[line.label];
    const auto expected = screenLabels();
    // One "maina", 8 hubs, 12 + 15 + 14 + 15 + 12 + 7 + 22 + 10 = 107 lesson pages and the 7
    // labels listed last.
    EXPECT_EQ(expected.size(), 1u + 8 + 107 + 7);
    // Reading seen[label] inserts a zero for a label the timeline lacks, so a missing one fails
    // here as 0 and a repeated one as 2 or more.
    for (const auto& label : expected)
        EXPECT_EQ(seen[label], 1) << label;
    // The loop has put every expected label into the map, so the sizes now differ only if the
    // timeline has labels outside the table.
    EXPECT_EQ(seen.size(), expected.size()) << "labels beyond the screens table";
}

TEST(Timeline, StartUpPositionsLeadToTheMainMenuAndPagesKeepTheirPositions) {
    ScreenProbe probe;
    auto& stage = probe.stage();
    // first screen, second screen, 81 splash positions, then "maina" at the 84th position
    EXPECT_EQ(stage.positionOf("maina"), 84);
    probe.show(1);
    EXPECT_EQ(stage.currentLabel(), "");
    // Position 83 is the last before "maina": 1 + 1 + 81. The start-up positions have no label
    // from first to last.
    probe.show(83);
    EXPECT_EQ(stage.currentLabel(), "");

    struct Case {
        const char* page;
        const char* next;
        int positions;
    };
    const Case cases[] = {{"p6_1", "p6_2", 2}, {"p6_2", "p6_3", 2}, {"p6_3", "p6_4", 2},
                          {"p6_4", "p6_5", 2}, {"p6_5", "p6_6", 3}, {"p6_6", "p6_7", 2},
                          {"p6_7", "p7_1", 1}, {"p5_12", "p6_1", 1}};
    for (const auto& c : cases) {
        const auto at = stage.positionOf(c.page);
        const auto next = stage.positionOf(c.next);
        // Stops the test before an empty position is dereferenced below.
        ASSERT_TRUE(at && next) << c.page;
        EXPECT_EQ(*next - *at, c.positions) << c.page;
        // The last position of a page comes just before the next label. For "p6_5", with 3
        // positions, that is two after its first, and the label must still be the page's own
        // there.
        probe.show(*next - 1);
        EXPECT_EQ(stage.currentLabel(), c.page) << "last position of " << c.page;
    }
}

// No screen is generated: every file the timeline shows is written by hand in the screens
// folder, and the hubs, lesson pages and report pages are one screen each.
TEST(Timeline, ShowsOnlyHandWrittenScreensAndOneForEachKindDrawnFromTheCatalogue) {
    std::map<std::string, std::set<std::string>> filesOf;  // label prefix -> files
    for (const auto& line : readBuiltTimeline()) {
        EXPECT_TRUE(std::filesystem::is_regular_file(std::string(MIRATY_SOURCE_DIR) +
                                                     "/assets/screens/" + line.file))
            << line.file << " is not a hand-written screen";
        // The length test comes before label[1] is read, and the cast keeps std::isdigit defined
        // for negative char values. Labels such as "-", "maina", "loader" and "karnameh" get no
        // kind and are only checked for their file.
        const std::string kind = line.label.rfind("PLANET", 0) == 0 ? "hub"
                                 : line.label.size() > 2 && line.label[0] == 'p' &&
                                         std::isdigit(static_cast<unsigned char>(line.label[1]))
                                     ? "page"
                                 : line.label.rfind("k_", 0) == 0 ? "report"
                                                                  : "";
        if (!kind.empty())
            filesOf[kind].insert(line.file);
    }
    // Comparing whole sets fails on a second file for a kind and also when no label of that kind
    // was found, since the set is then empty.
    EXPECT_EQ(filesOf["hub"], (std::set<std::string>{"hubs/Hub.qml"}));
    EXPECT_EQ(filesOf["page"], (std::set<std::string>{"pages/LessonPage.qml"}));
    EXPECT_EQ(filesOf["report"], (std::set<std::string>{"report/ReportPage.qml"}));
}

TEST(Timeline, EveryPositionLoadsWithoutQmlWarnings) {
    ScreenProbe probe;
    const int count = probe.stage().positionCount();
    // A fixed number notices added or lost positions, and keeps the loop below from passing on an
    // empty timeline.
    EXPECT_EQ(count, 213);
    for (int position = 1; position <= count; ++position) {
        probe.show(position);
        // A position without a screen ends the test, while warnings are only noted, so one run
        // lists every position that has them.
        ASSERT_NE(probe.stage().currentScreen(), nullptr) << "position " << position;
        EXPECT_TRUE(probe.warnings().isEmpty())
            << "position " << position << ": " << probe.warnings().join("\n").toStdString();
    }
}

}  // namespace
}  // namespace miraty::test
