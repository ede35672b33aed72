/*
 * Turns a tile count into a column count and then into cells of one size, capped by the area's
 * maximum and shrunk when the rows or columns would not fit.
 */
#include "grid.h"

#include <algorithm>

namespace miraty::screens {

int columnsFor(int count) {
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
    // Right edge of the centred block. Ten tiles in hubScreen's area make 4 columns of 220 with
    // gaps of 24, so blockWidth is 952, right is 1116 and the first tile's x is 896. A short last
    // row also starts at this edge.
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

}  // namespace miraty::screens
