#pragma once
// Places a number of equal tiles in rows that read right to left, centred in an area.
#include <vector>

namespace miraty::screens {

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

}  // namespace miraty::screens
