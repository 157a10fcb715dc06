// The dirty-cell lists of a tiled surface: ordered maps with a cursor for reading them back in order.
#include "dirty_cell_set.h"

#include <algorithm>

namespace brush {

void DirtyCellSet::insert(int cx, int cy, unsigned char* cell) {
    for (int i = 0; i < recentCount; i++)
        if (recent[i].cx == cx && recent[i].cy == cy && recent[i].cell == cell) return;
    auto [it, added] = cells[cx].insert_or_assign(cy, cell);
    (void)it;
    if (added) {
        size++;
        cursorValid = false;
    }
    // A cell already in the list with another pointer keeps one entry; drop its stale recent record.
    for (int i = 0; i < recentCount; i++)
        if (recent[i].cx == cx && recent[i].cy == cy) recent[i].cell = cell;
    recent[recentNext] = {cx, cy, cell};
    recentNext = (recentNext + 1) % kRecent;
    recentCount = std::min(recentCount + 1, kRecent);
}

void DirtyCellSet::clear() {
    cells.clear();
    size = 0;
    cursorValid = false;
    recentCount = 0;
    recentNext = 0;
}

unsigned char* DirtyCellSet::get(int index, int* cx, int* cy) {
    if (index < 0 || index >= size) return nullptr;
    if (!cursorValid || index < cursorIndex) {
        cursorColumn = cells.begin();
        cursorCell = cursorColumn->second.begin();
        cursorIndex = 0;
        cursorValid = true;
    }
    while (cursorIndex < index) {
        ++cursorCell;
        if (cursorCell == cursorColumn->second.end()) {
            ++cursorColumn;
            cursorCell = cursorColumn->second.begin();
        }
        cursorIndex++;
    }
    *cx = cursorColumn->first;
    *cy = cursorCell->first;
    return cursorCell->second;
}

} // namespace brush
