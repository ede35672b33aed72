/*
 * Builds the QML text of a report page. reportScreen first fixes the list's height and divides it
 * evenly among the rows, then writes a clipping window, the list `kar` inside it, and one writeRow
 * result per report row. A list that scrolls also gets a fade over the window's lower edge. Header
 * and back button are written last and so paint above the list. Row positions are relative to the
 * list, while the fade, the window and the header use stage coordinates.
 */
#include "report_screen.h"

#include <algorithm>
#include <array>
#include <sstream>

#include "qml_text.h"

namespace miraty::screens {
namespace {

constexpr double kListX = 40;
constexpr double kListY = 196;
constexpr double kListWidth = 1200;
constexpr double kListBottom = 712;
// 516: the height of the clipping window, and the most a list without a scroll range may take.
constexpr double kVisibleHeight = kListBottom - kListY;
constexpr double kFadeHeight = 36;
// left edges of the slots a..d inside a row (the header's columns minus the list's x)
constexpr std::array<double, 4> kSlotX = {720, 500, 280, 60};
constexpr std::array<const char*, 4> kSlotNames = {"a", "b", "c", "d"};

// Writes one row as a white card with the lesson's caption at the right and the grade slots to its
// left. The y is measured from the top of the list, and height is the row's full share of it,
// including the space to the next card.
void writeRow(std::ostringstream& out, const catalogue::ReportRow& row, double y, double height,
              const std::string& color) {
    // Leaves 8 units between one card and the next.
    const double card = height - 8;
    // At least 6 units stay free above and below a slot. A row of 80 gives a card of 72 and the
    // full slot of 48; a row of 64.5 gives a card of 56.5 and a slot of 44.5.
    const double slotHeight = std::min(48.0, card - 12);
    out << "        Item {\n"
        << "            objectName: " << quoted(row.rowClip) << "\n"
        << "            x: 0\n            y: " << num(y) << "\n"
        << "            width: " << num(kListWidth) << "\n"
        << "            height: " << num(card) << "\n"
        << "            Rectangle {\n                anchors.fill: parent\n"
        << "                radius: 16\n                color: \"#ffffff\"\n"
        << "                border.color: " << quoted(color) << "\n"
        << "                border.width: 2\n            }\n"
        << "            Text {\n                x: " << num(kListWidth - 250) << "\n"
        << "                width: 230\n                height: parent.height\n"
        << "                horizontalAlignment: Text.AlignRight\n"
        << "                verticalAlignment: Text.AlignVCenter\n"
        << "                text: " << quoted("درس " + persianDigits(row.lesson)) << "\n"
        << "                font.family: \"DejaVu Sans\"\n                font.bold: true\n"
        << "                font.pixelSize: " << static_cast<int>(std::min(30.0, card * 0.5))
        << "\n"
        << "                color: " << quoted(color) << "\n            }\n";
    // The slots have the same four names in every row, so a lookup by name has to start from the
    // row's own item. They run from right to left: `a` covers x 745 to 895, short of the caption
    // at 950, and `d` starts at 85.
    for (std::size_t i = 0; i < kSlotNames.size(); ++i) {
        out << "            GradeSlot {\n"
            << "                objectName: " << quoted(kSlotNames[i]) << "\n"
            << "                x: " << num(kSlotX[i] + 25) << "\n"
            << "                y: " << num((card - slotHeight) / 2) << "\n"
            << "                width: 150\n"
            << "                height: " << num(slotHeight) << "\n"
            << "                color: " << quoted(color) << "\n"
            << "            }\n";
    }
    out << "        }\n";
}

// Rows that scroll out of view at the bottom fade into the page: there is more below.
void writeFade(std::ostringstream& out, const std::string& tint) {
    out << "    Rectangle {\n        x: " << num(kListX) << "\n"
        << "        y: " << num(kListBottom - kFadeHeight) << "\n"
        << "        width: " << num(kListWidth) << "\n        height: " << num(kFadeHeight)
        << "\n        gradient: Gradient {\n"
        << "            GradientStop { position: 0; color: " << quoted("#00" + tint.substr(1))
        << " }\n"
        << "            GradientStop { position: 1; color: " << quoted(tint) << " }\n"
        << "        }\n    }\n";
}

}  // namespace

std::string reportScreen(const catalogue::Subject& subject,
                         const catalogue::ReportSubject& report) {
    const std::string color = planetColor(subject.planet);
    // Counts as one row when the report has none, which keeps the division for rowHeight from
    // being zero by zero.
    const int rows = std::max<int>(1, static_cast<int>(report.rows.size()));
    // A scrolling list is taller than the window by exactly its scroll range. Otherwise rows get
    // 80 each until the window is full: 3 rows make a list of 240, while 8 rows are held to 516
    // and get 64.5 each.
    const double listHeight = report.scrollRange > 0 ? kVisibleHeight + report.scrollRange
                                                     : std::min(kVisibleHeight, rows * 80.0);
    const double rowHeight = listHeight / rows;

    std::ostringstream out;
    // Two items are nested here: the outer one stays in place and clips, the inner one is the list
    // that moves. Both are closed after the rows.
    out << "import QtQuick\nimport \"../components\"\n\n"
        << "// Report page " << quoted(report.page) << " of " << subject.name
        << ". Generated from the catalogue.\n"
        << "Item {\n    readonly property color backdrop: " << quoted(planetTint(subject.planet))
        << "\n    width: 1280\n    height: 720\n\n"
        << "    Rectangle {\n        anchors.fill: parent\n"
        << "        gradient: Gradient {\n"
        << "            GradientStop { position: 0; color: \"#ffffff\" }\n"
        << "            GradientStop { position: 1; color: " << quoted(planetTint(subject.planet))
        << " }\n        }\n    }\n"
        // the list shows in a window from below the header down to kListBottom, above the
        // stage's edge whatever the screen's shape; only there can it be touched
        << "    Item {\n        y: " << num(kListY) << "\n        width: 1280\n"
        << "        height: " << num(kVisibleHeight) << "\n        clip: true\n"
        << "    Item {\n        objectName: \"kar\"\n"
        << "        x: " << num(kListX) << "\n        y: 0\n"
        << "        width: " << num(kListWidth) << "\n"
        << "        height: " << num(listHeight) << "\n";
    for (std::size_t i = 0; i < report.rows.size(); ++i)
        writeRow(out, report.rows[i], i * rowHeight, rowHeight, color);
    out << "    }\n    }\n";
    // Written outside the clipping item, so the fade stays at y 676 to 712 while the list moves
    // beneath it. A list that fits whole gets none, as nothing lies below.
    if (report.scrollRange > 0)
        writeFade(out, planetTint(subject.planet));
    out << "    ReportHeader {\n"
        << "        title: " << quoted("کارنامهٔ " + subject.persianName) << "\n"
        << "        color: " << quoted(color) << "\n"
        << "        tint: " << quoted(planetTint(subject.planet)) << "\n    }\n"
        << "    BackButton {\n        objectName: \"back\"\n        x: 1280 - 24 - width\n"
        << "        y: 18\n        accent: " << quoted(color) << "\n    }\n}\n";
    return out.str();
}

}  // namespace miraty::screens
