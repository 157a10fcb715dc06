#include "brush/dirty_cell_set.h"

namespace brush {

void DirtyCellSet::insert(int cx, int cy, unsigned char* cell) {
    auto [it, added] = cells[cx].insert_or_assign(cy, cell);
    (void)it;
    if (added) {
        size++;
        cursorValid = false;
    }
}

void DirtyCellSet::clear() {
    cells.clear();
    size = 0;
    cursorValid = false;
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
