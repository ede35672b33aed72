#pragma once
// How the catalogue's screens are laid out: tiles in rows that read right to left, the planets'
// colours, Persian digits, and the hub's tiles (one per lesson and science poem). The screens
// draw what these say, so a subject or a lesson added to the catalogue is laid out like the
// others.
#include <string>
#include <vector>

#include "catalogue/catalogue.h"

namespace miraty::catalogue {

struct Cell {
    double x = 0, y = 0, width = 0, height = 0;
};

struct GridArea {
    double x = 0, y = 0, width = 0, height = 0;
    double gap = 24;
    double maxTileWidth = 220;
    double maxTileHeight = 160;
};

// Columns for a number of tiles: about twice as many columns as rows.
int columnsFor(int count);
// Cells for `count` tiles in the area; the first tile sits at the top right.
std::vector<Cell> gridCells(int count, const GridArea& area);
// A coordinate rounded to two fraction digits, as the screens state them.
double roundedCoordinate(double value);

// The colour of a planet (1..8) and a light tint of it for backgrounds ("#rrggbb").
std::string planetColor(int planet);
std::string planetTint(int planet);
// Contrast ratio of two "#rrggbb" colours, from their relative luminance (1 to 21).
double contrastRatio(const std::string& a, const std::string& b);
// The colour, darkened as far as needed for white text on it to have at least that contrast.
std::string darkenedForWhiteText(const std::string& color, double ratio);

// A decimal number with Persian digits ("12" -> "۱۲").
std::string persianDigits(int number);

// One tile of a hub: a lesson's button with its two markers over it.
struct HubTile {
    const Lesson* lesson = nullptr;
    std::string number;   // Persian digits
    std::string caption;  // "درس", "قصه", "شعر"
    std::string face;     // the button's colour, dark enough for white text
    std::string accent;   // the markers' colour
    Cell cell;            // rounded to two fraction digits
};

// The hub's tiles: its lessons in order, then its extra movies (the science poems).
std::vector<HubTile> hubTiles(const Subject& subject);

// One item of a lesson page: its button and, for a scored item, its star display below it.
struct PageTile {
    const PageItem* item = nullptr;
    std::string kind;     // "movie", "exercise", "test", "prayer"
    std::string caption;  // "فیلم ۱", "تمرین ۳", "آزمون ۱", "نماز صبح ۱"
    Cell button;          // rounded to two fraction digits
    double starCentreX = 0, starY = 0;
};

// The items of a page's position, laid out on the stage.
std::vector<PageTile> pageTiles(const Page& page, int position);
// The caption of an item button.
std::string itemCaption(const PageItem& item);
// A page's title ("علوم، درس ۲") and, on a page of several positions, the position's part
// ("بخش ۲ از ۳"; empty on a page of one).
std::string pageTitle(const Subject& subject, const Page& page);
std::string pagePart(const Page& page, int position);

// A report page's list: the rows' window on the stage, and the list inside it, as tall as the
// window plus the page's scroll range (so pulling it up by the whole range shows its end).
struct ReportList {
    double windowY = 196;
    double windowHeight = 516;  // down to 712, above the stage's edge whatever its shape
    double x = 40;
    double width = 1200;
    double height = 0;
    double fadeHeight = 36;  // rows that scroll out of view fade into the page
};
// One row of a report page: a card with the lesson's caption and the four grade slots.
struct ReportRowTile {
    const ReportRow* row = nullptr;
    std::string caption;  // "درس ۲"
    double y = 0;         // all rounded to two fraction digits
    double card = 0;      // the card's height
    double slotY = 0;
    double slotHeight = 0;
    int fontPixelSize = 30;
};
// Left edges of the slots a..d inside a row.
inline constexpr double kReportSlotX[4] = {745, 525, 305, 85};

ReportList reportList(const ReportSubject& report);
std::vector<ReportRowTile> reportRows(const ReportSubject& report);

}  // namespace miraty::catalogue
