/*
 * Builds the QML text of a hub in one pass. hubScreen gathers the subject's lessons and then its
 * extras into one list of tiles, asks gridCells for as many cells, and writes tile i into cell i.
 * Everything goes to a single stream. QML paints later siblings above earlier ones, so the order
 * of writing is also the stacking order, with the message box last and on top.
 */
#include "hub_screen.h"

#include <sstream>

#include "grid.h"
#include "qml_text.h"

namespace miraty::screens {
namespace {

struct Tile {
    // Points into the subject passed to hubScreen, so a tile must not outlive that subject.
    const catalogue::Lesson* lesson;
    std::string caption;
    int number;
    std::string color;
};

std::string tileCaption(const catalogue::Subject& subject) {
    return subject.planet == 8 ? "قصه" : "درس";
}

// White numbers and captions on a tile's face stand out at least this much (WCAG AA for text
// of any size, with a little to spare).
constexpr double kTextContrast = 5;

void writeTile(std::ostringstream& out, const Tile& tile, const Cell& cell) {
    // Shared by the button and both markers, so a marker has exactly its button's place and size.
    // Only the button's colour is darkened for white text; the markers take the tile's colour as
    // it is.
    const std::string geometry = "        x: " + num(cell.x) + "\n        y: " + num(cell.y) +
                                 "\n        width: " + num(cell.width) +
                                 "\n        height: " + num(cell.height) + "\n";
    out << "    LessonButton {\n"
        << "        objectName: " << quoted(tile.lesson->hubButton) << "\n"
        << geometry << "        number: " << quoted(persianDigits(tile.number)) << "\n"
        << "        caption: " << quoted(tile.caption) << "\n"
        << "        color: " << quoted(darkenedForWhiteText(tile.color, kTextContrast))
        << "\n    }\n";
    out << "    DownloadMarker {\n"
        << "        objectName: " << quoted(tile.lesson->downloadMarker()) << "\n"
        << "        visible: false\n"
        << geometry << "        accent: " << quoted(tile.color) << "\n    }\n";
    out << "    ProgressMarker {\n"
        << "        objectName: " << quoted(tile.lesson->progressMarker()) << "\n"
        << "        visible: false\n"
        << geometry << "        accent: " << quoted(tile.color) << "\n    }\n";
}

}  // namespace

std::string hubScreen(const catalogue::Subject& subject) {
    std::vector<Tile> tiles;
    const std::string color = planetColor(subject.planet);
    for (const auto& lesson : subject.lessons)
        tiles.push_back({&lesson, tileCaption(subject), lesson.number, color});
    // Poems count from 1 on their own: after 12 lessons the first poem is the 13th tile but shows
    // number 1. Their colour is planet 3's, whatever the subject's own.
    int poem = 0;
    for (const auto& extra : subject.extras)
        tiles.push_back({&extra, "شعر", ++poem, planetColor(3)});

    // The area covers x 40 to 1240 and y 140 to 700 of the 1280 by 720 stage. Without tiles there
    // are no cells, and the loop below writes nothing.
    const auto cells =
        gridCells(static_cast<int>(tiles.size()), GridArea{40, 140, 1200, 560, 24, 220, 150});
    std::ostringstream out;
    out << "import QtQuick\nimport \"../components\"\n\n"
        << "// Hub " << quoted(subject.hubLabel) << " of " << subject.name
        << ". Generated from the catalogue.\n"
        << "Item {\n    width: 1280\n    height: 720\n\n"
        << "    SubjectBackdrop {\n        anchors.fill: parent\n"
        << "        title: " << quoted(subject.persianName) << "\n"
        << "        color: " << quoted(color) << "\n"
        << "        tint: " << quoted(planetTint(subject.planet)) << "\n    }\n"
        << "    BackButton {\n        objectName: \"back\"\n        x: 1280 - 24 - width\n"
        << "        y: 18\n        accent: " << quoted(color) << "\n    }\n";
    for (std::size_t i = 0; i < tiles.size(); ++i)
        writeTile(out, tiles[i], cells[i]);
    out << "    MessageBox {\n        objectName: \"msg_box\"\n        visible: false\n"
        << "        x: 640 - width / 2\n        y: 360 - height / 2\n    }\n}\n";
    return out.str();
}

}  // namespace miraty::screens
