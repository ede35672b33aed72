/*
 * Turns catalogue rows into positioned, captioned and coloured tiles for the hub, the lesson pages
 * and the report pages. The hub and the pages first count their tiles, because the count decides
 * the columns and so every cell, and then pair tile i with cell i. Report rows share out the
 * height of their list instead. Sizes are computed unrounded and rounded only as they go into a
 * tile. Tiles point at the catalogue's rows rather than copying them, so those rows must outlive
 * the tiles and stay where they are.
 */
#include "catalogue/screen_layout.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <map>

namespace miraty::catalogue {

int columnsFor(int count) {
    // At least one column even for no tiles, so a caller can divide by the result.
    if (count <= 4)
        return std::max(count, 1);
    if (count <= 12)
        return 4;
    if (count <= 15)
        return 5;
    if (count <= 18)
        return 6;
    return 7;
}

double roundedCoordinate(double value) {
    const double rounded = std::round(value * 100) / 100;
    // Rounding a small negative such as -0.001 gives -0.0, which equals 0 and is replaced here, so
    // no "-0" reaches a screen.
    return rounded == 0 ? 0 : rounded;
}

// Tiles shrink below the area's maximum only when they would not fit, and the whole block is
// centred. Fifteen tiles in kHubArea make 5 columns and 3 rows of 220 by 150, a block of 1196 by
// 498 with its right edge at 1238 and its top at 171. The first tile then has x 1018, and the
// sixth starts the second row at y 345. A short last row keeps to the right.
std::vector<Cell> gridCells(int count, const GridArea& area) {
    std::vector<Cell> cells;
    if (count <= 0)
        return cells;
    const int columns = columnsFor(count);
    const int rows = (count + columns - 1) / columns;
    const double width =
        std::min(area.maxTileWidth, (area.width - (columns - 1) * area.gap) / columns);
    const double height =
        std::min(area.maxTileHeight, (area.height - (rows - 1) * area.gap) / rows);
    const double blockWidth = columns * width + (columns - 1) * area.gap;
    const double blockHeight = rows * height + (rows - 1) * area.gap;
    const double right = area.x + (area.width + blockWidth) / 2;
    const double top = area.y + (area.height - blockHeight) / 2;
    for (int i = 0; i < count; ++i) {
        const int row = i / columns;
        const int column = i % columns;
        cells.push_back({right - (column + 1) * width - column * area.gap,
                         top + row * (height + area.gap), width, height});
    }
    return cells;
}

namespace {

constexpr std::array<const char*, 8> kColors = {"#2e9e5b", "#f08a24", "#9b59b6", "#6c7ae0",
                                                "#15a38c", "#e5533d", "#3a8fd9", "#e0478f"};
constexpr std::array<const char*, 8> kTints = {"#e3f5ea", "#fdebd8", "#f1e4f6", "#e6e8fb",
                                               "#dcf4ef", "#fbe3de", "#e0edfa", "#fbe1ee"};

struct Rgb {
    int r = 0, g = 0, b = 0;
};

// Text that is not seven characters starting with '#' comes back as black, not as an error.
Rgb parse(const std::string& hex) {
    unsigned r = 0, g = 0, b = 0;
    if (hex.size() == 7 && hex[0] == '#')
        std::sscanf(hex.c_str() + 1, "%2x%2x%2x", &r, &g, &b);
    return {static_cast<int>(r), static_cast<int>(g), static_cast<int>(b)};
}

std::string format(const Rgb& c) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", c.r, c.g, c.b);
    return buffer;
}

// The sRGB curve undone: a channel of 0 to 255 becomes linear light of 0 to 1, which luminance can
// then weigh and add.
double channel(int value) {
    const double c = value / 255.0;
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const Rgb& c) {
    return 0.2126 * channel(c.r) + 0.7152 * channel(c.g) + 0.0722 * channel(c.b);
}

// White numbers and captions on a hub tile's face stand out at least this much (WCAG AA for
// text of any size, with a little to spare).
constexpr double kTileTextContrast = 5;

// The hub's tiles fill this area of the stage.
const GridArea kHubArea{40, 140, 1200, 560, 24, 220, 150};

}  // namespace

std::string planetColor(int planet) {
    return planet >= 1 && planet <= int(kColors.size()) ? kColors[planet - 1] : "#2f86d6";
}

std::string planetTint(int planet) {
    return planet >= 1 && planet <= int(kTints.size()) ? kTints[planet - 1] : "#eef3f8";
}

double contrastRatio(const std::string& a, const std::string& b) {
    const double la = luminance(parse(a)), lb = luminance(parse(b));
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Scales the three channels together, one percent at a time from 100, so the first match is the
// lightest that passes. The check runs on the formatted colour, the very one returned. A ratio of
// 5 against white needs a luminance of at most 1.05 / 5 - 0.05 = 0.16. Black is the answer when no
// step passes, as for a ratio above 21.
std::string darkenedForWhiteText(const std::string& color, double ratio) {
    const Rgb base = parse(color);
    for (int percent = 100; percent > 0; --percent) {
        const Rgb c{base.r * percent / 100, base.g * percent / 100, base.b * percent / 100};
        if (contrastRatio(format(c), "#ffffff") >= ratio)
            return format(c);
    }
    return "#000000";
}

std::string persianDigits(int number) {
    static const char* const digits[] = {"۰", "۱", "۲", "۳", "۴", "۵", "۶", "۷", "۸", "۹"};
    std::string out;
    // A Persian digit takes several bytes in UTF-8, so each is appended as a string. The minus
    // sign is kept apart because it has no place in the table.
    for (char c : std::to_string(number))
        out += c == '-' ? std::string("-") : std::string(digits[c - '0']);
    return out;
}

std::vector<HubTile> hubTiles(const Subject& subject) {
    std::vector<HubTile> tiles;
    const std::string color = planetColor(subject.planet);
    const std::string caption = subject.planet == 8 ? "قصه" : "درس";
    for (const Lesson& lesson : subject.lessons)
        tiles.push_back({&lesson,
                         persianDigits(lesson.number),
                         caption,
                         darkenedForWhiteText(color, kTileTextContrast),
                         color,
                         {}});
    // Extras are numbered from 1 in their own order, not by lesson number: the science poems are
    // lessons 15 to 17 but show 1 to 3.
    int poem = 0;
    const std::string poemColor = planetColor(3);
    for (const Lesson& extra : subject.extras)
        tiles.push_back({&extra,
                         persianDigits(++poem),
                         "شعر",
                         darkenedForWhiteText(poemColor, kTileTextContrast),
                         poemColor,
                         {}});
    // Placed last, once lessons and extras are both in, since they share one grid.
    const std::vector<Cell> cells = gridCells(static_cast<int>(tiles.size()), kHubArea);
    for (std::size_t i = 0; i < tiles.size(); ++i)
        tiles[i].cell = {roundedCoordinate(cells[i].x), roundedCoordinate(cells[i].y),
                         roundedCoordinate(cells[i].width), roundedCoordinate(cells[i].height)};
    return tiles;
}

namespace {

// The number a button name ends in: 13 for "o_f2_i13", and 0 when it ends in no digit.
int trailingNumber(const std::string& name) {
    std::size_t start = name.size();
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
            break;
    }
    return "movie";
}

}  // namespace

std::string itemCaption(const PageItem& item) {
    static const std::map<std::string, std::string> prayers = {{"namaz_s_a1", "نماز صبح ۱"},
                                                               {"namaz_s_a2", "نماز صبح ۲"},
                                                               {"namaz_z_a1", "نماز ظهر"},
                                                               {"namaz_a_a1", "نماز عصر ۱"},
                                                               {"namaz_a_a2", "نماز عصر ۲"}};
    // Prayer buttons are looked up whole, since their last digit does not tell which prayer they
    // belong to; an unlisted one gets the bare word.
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

std::vector<PageTile> pageTiles(const Page& page, int position) {
    const std::vector<const PageItem*> items = page.itemsAt(position);
    const double bottom = page.positions > 1 ? 625 : 705;
    const std::vector<Cell> cells = gridCells(static_cast<int>(items.size()),
                                              GridArea{40, 135, 1200, bottom - 135, 22, 200, 175});
    std::vector<PageTile> tiles;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const Cell& cell = cells[i];
        // The lowest 44 of each cell are kept for the star display, which starts 6 below the
        // button. A lone item on a page of one position has a cell of 200 by 175 at (540, 332.5),
        // so its button is 131 high and starY is 469.5. Cells must stay taller than 44 for the
        // button to have any height.
        const double tileHeight = cell.height - 44;
        tiles.push_back({items[i],
                         kindName(items[i]->kind),
                         itemCaption(*items[i]),
                         {roundedCoordinate(cell.x), roundedCoordinate(cell.y),
                          roundedCoordinate(cell.width), roundedCoordinate(tileHeight)},
                         roundedCoordinate(cell.x + cell.width / 2),
                         roundedCoordinate(cell.y + tileHeight + 6)});
    }
    return tiles;
}

std::string pageTitle(const Subject& subject, const Page& page) {
    return subject.persianName + "، درس " + persianDigits(page.lesson);
}

std::string pagePart(const Page& page, int position) {
    if (page.positions <= 1)
        return "";
    return "بخش " + persianDigits(position) + " از " + persianDigits(page.positions);
}

ReportList reportList(const ReportSubject& report) {
    ReportList list;
    // Counted as at least one row, so an empty report still has a list 80 high. Without a scroll
    // range, 3 rows give 240, while 7 would need 560 and are held to the window's 516.
    const int rows = std::max<int>(1, static_cast<int>(report.rows.size()));
    list.height = report.scrollRange > 0 ? list.windowHeight + report.scrollRange
                                         : std::min(list.windowHeight, rows * 80.0);
    return list;
}

// Rows split the list's height evenly, and y counts from the top of the list, not of the stage.
// Twelve rows without scrolling get 43 each: a card of 35, a slot of 23 set 6 down, and a font of
// 17 after the fraction is cut.
std::vector<ReportRowTile> reportRows(const ReportSubject& report) {
    const ReportList list = reportList(report);
    const int rows = std::max<int>(1, static_cast<int>(report.rows.size()));
    const double rowHeight = list.height / rows;
    std::vector<ReportRowTile> tiles;
    for (std::size_t i = 0; i < report.rows.size(); ++i) {
        const double card = rowHeight - 8;
        const double slotHeight = std::min(48.0, card - 12);
        tiles.push_back({&report.rows[i], "درس " + persianDigits(report.rows[i].lesson),
                         roundedCoordinate(static_cast<double>(i) * rowHeight),
                         roundedCoordinate(card), roundedCoordinate((card - slotHeight) / 2),
                         roundedCoordinate(slotHeight),
                         static_cast<int>(std::min(30.0, card * 0.5))});
    }
    return tiles;
}

}  // namespace miraty::catalogue
