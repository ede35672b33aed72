/*
 * Builds the QML text of a lesson page. pageScreen writes the frame, then calls writePosition for
 * each position, which lays the items out with gridCells and passes them to writeItem and the
 * navigation buttons to writeNavButton. A page with one position gets its items directly under the
 * root; with several, each position is wrapped in a Loader that follows root.position. Positions
 * count from 1 throughout, and the helpers share only the output stream and the indent depth.
 */
#include "page_screen.h"

#include <cctype>
#include <map>
#include <sstream>

#include "qml_text.h"

namespace miraty::screens {
namespace {

using catalogue::ItemKind;

// Walks back from the end over the digits: "namaz_s_a2" gives 2, and a name that doesn't end in a
// digit gives 0.
int trailingNumber(const std::string& name) {
    std::size_t start = name.size();
    // The cast matters for bytes above 127, such as those of UTF-8 text: isdigit is undefined for
    // a negative char.
    while (start > 0 && std::isdigit(static_cast<unsigned char>(name[start - 1])))
        --start;
    return start == name.size() ? 0 : std::stoi(name.substr(start));
}

std::string kindName(ItemKind kind) {
    switch (kind) {
        case ItemKind::Exercise:
            return "exercise";
        case ItemKind::Test:
            return "test";
        case ItemKind::PrayerMovie:
            return "prayer";
        case ItemKind::LessonMovie:
            // Leaves the switch for the "movie" return below, which also gives the function a
            // result for a value outside the enumerators.
            break;
    }
    return "movie";
}

std::string indent(int depth) {
    return std::string(4 * depth, ' ');
}

void writeItem(std::ostringstream& out, const catalogue::PageItem& item, const Cell& cell,
               int depth) {
    const std::string in = indent(depth);
    // The cell's lowest 44 units are kept for the star display, which starts 6 below the button.
    // The button is shortened even when the item has no stars, so all buttons of a position stay
    // equally tall.
    const double tileHeight = cell.height - 44;
    out << in << "ItemButton {\n"
        << in << "    objectName: " << quoted(item.button) << "\n"
        << in << "    x: " << num(cell.x) << "\n"
        << in << "    y: " << num(cell.y) << "\n"
        << in << "    width: " << num(cell.width) << "\n"
        << in << "    height: " << num(tileHeight) << "\n"
        << in << "    kind: " << quoted(kindName(item.kind)) << "\n"
        << in << "    caption: " << quoted(itemCaption(item)) << "\n"
        << in << "}\n";
    if (item.starDisplay.empty())
        return;
    // The x is written as a QML expression, since the display's width is known only when the
    // screen runs: a cell at x 40 and 200 wide gives "140 - width / 2", which centres the stars
    // under the button.
    out << in << "StarDisplay {\n"
        << in << "    objectName: " << quoted(item.starDisplay) << "\n"
        << in << "    x: " << num(cell.x + cell.width / 2) << " - width / 2\n"
        << in << "    y: " << num(cell.y + tileHeight + 6) << "\n"
        << in << "}\n";
}

// Pages run right to left, so the next button stands at the left edge and the previous one at the
// right. The colour is that of the planet passed in, which writePosition takes from the page, not
// from the subject.
void writeNavButton(std::ostringstream& out, const catalogue::NavButton& nav, int planet,
                    int depth) {
    const std::string in = indent(depth);
    out << in << "NavButton {\n"
        << in << "    objectName: " << quoted(nav.name) << "\n"
        << in << "    next: " << (nav.next ? "true" : "false") << "\n"
        << in << "    x: " << (nav.next ? "40" : "1280 - 40 - width") << "\n"
        << in << "    y: 636\n"
        << in << "    color: " << quoted(planetColor(planet)) << "\n"
        << in << "}\n";
}

void writePosition(std::ostringstream& out, const catalogue::Page& page, int position, int depth) {
    const auto items = page.itemsAt(position);
    const auto navButtons = page.navButtonsAt(position);
    // With several positions the items end at 625, clear of the navigation buttons at y 636; a
    // single position may use the height down to 705. The grid is thus 490 or 570 high.
    const double bottom = page.positions > 1 ? 625 : 705;
    const auto cells = gridCells(static_cast<int>(items.size()),
                                 GridArea{40, 135, 1200, bottom - 135, 22, 200, 175});
    for (std::size_t i = 0; i < items.size(); ++i)
        writeItem(out, *items[i], cells[i], depth);
    for (const auto* nav : navButtons)
        writeNavButton(out, *nav, page.planet, depth);
}

// Returns a QML expression, not a string: an array literal with one text per position, indexed by
// root.position - 1. Because it reads root.position, the subtitle follows when the position
// changes. The caller must write it without quoting it.
std::string partsSubtitle(const catalogue::Page& page) {
    std::string list = "[";
    for (int p = 1; p <= page.positions; ++p) {
        if (p > 1)
            list += ", ";
        list += quoted("بخش " + persianDigits(p) + " از " + persianDigits(page.positions));
    }
    return list + "][root.position - 1]";
}

}  // namespace

std::string itemCaption(const catalogue::PageItem& item) {
    static const std::map<std::string, std::string> prayers = {{"namaz_s_a1", "نماز صبح ۱"},
                                                               {"namaz_s_a2", "نماز صبح ۲"},
                                                               {"namaz_z_a1", "نماز ظهر"},
                                                               {"namaz_a_a1", "نماز عصر ۱"},
                                                               {"namaz_a_a2", "نماز عصر ۲"}};
    // Prayer movies are named by their button before any number is read, because the digit at the
    // end of the name isn't always shown: "namaz_z_a1" has a caption without a number. A button
    // not in the map gets the general word.
    if (item.kind == ItemKind::PrayerMovie) {
        auto found = prayers.find(item.button);
        return found != prayers.end() ? found->second : "نماز";
    }
    const std::string number = persianDigits(trailingNumber(item.button));
    switch (item.kind) {
        case ItemKind::Exercise:
            return "تمرین " + number;
        case ItemKind::Test:
            return "آزمون " + number;
        default:
            return "فیلم " + number;
    }
}

std::string pageScreen(const catalogue::Subject& subject, const catalogue::Page& page) {
    const std::string color = planetColor(subject.planet);
    const bool multi = page.positions > 1;
    std::ostringstream out;
    out << "import QtQuick\nimport \"../components\"\n\n"
        << "// Lesson page " << quoted(page.label) << ": " << subject.name << ", lesson "
        << page.lesson;
    if (multi)
        out << ", " << page.positions << " positions";
    out << ". Generated from the catalogue.\n"
        << "Item {\n    id: root\n";
    // The subtitle and the Loaders below refer to this property through the id root, so the three
    // must be written under the same condition.
    if (multi)
        out << "    property int position: 1\n";
    out << "    width: 1280\n    height: 720\n\n"
        << "    SubjectBackdrop {\n        anchors.fill: parent\n"
        << "        title: " << quoted(subject.persianName + "، درس " + persianDigits(page.lesson))
        << "\n";
    if (multi)
        out << "        subtitle: " << partsSubtitle(page) << "\n";
    out << "        color: " << quoted(color) << "\n"
        << "        tint: " << quoted(planetTint(subject.planet)) << "\n    }\n"
        << "    BackButton {\n        objectName: \"back\"\n        x: 1280 - 24 - width\n"
        << "        y: 18\n        accent: " << quoted(color) << "\n    }\n";
    if (!multi) {
        writePosition(out, page, 1, 1);
    } else {
        for (int p = 1; p <= page.positions; ++p) {
            // Only the Loader whose number equals root.position is active, so the items of other
            // positions don't exist in the meantime and can't be found by objectName.
            out << "    Loader {\n        anchors.fill: parent\n"
                << "        active: root.position === " << p << "\n"
                << "        sourceComponent: Component {\n            Item {\n";
            // Depth 4 matches the nesting of Loader, Component and Item; it affects only the
            // indentation of the text.
            writePosition(out, page, p, 4);
            out << "            }\n        }\n    }\n";
        }
    }
    out << "}\n";
    return out.str();
}

}  // namespace miraty::screens
