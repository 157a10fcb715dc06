// A set of cells recorded while drawing, read back by index in cell x order, then cell y order.
#pragma once

#include <map>

namespace brush {

class DirtyCellSet {
public:
    DirtyCellSet() = default;
    // The read cursor points into the maps, so a copy would read another set's nodes.
    DirtyCellSet(const DirtyCellSet&) = delete;
    DirtyCellSet& operator=(const DirtyCellSet&) = delete;

    // Records (cx, cy); a cell recorded again keeps one entry, with the new pointer.
    void insert(int cx, int cy, unsigned char* cell);
    void clear();
    int count() const { return size; }
    // The index-th cell and its coordinates; NULL (nothing written) outside 0..count-1.
    unsigned char* get(int index, int* cx, int* cy);

private:
    using Column = std::map<int, unsigned char*>;
    std::map<int, Column> cells;
    int size = 0;

    // The last few cells recorded: each dab records every cell it touches and consecutive dabs touch the
    // same cells, so most records repeat one of these and skip the map.
    struct Recent {
        int cx, cy;
        unsigned char* cell;
    };
    static constexpr int kRecent = 4;
    Recent recent[kRecent] = {};
    int recentCount = 0;
    int recentNext = 0;

    // Where the last get() stopped: callers read the cells in index order after every stroke step, and
    // the cursor makes that walk linear instead of quadratic. Any change to the set drops it.
    bool cursorValid = false;
    int cursorIndex = 0;
    std::map<int, Column>::iterator cursorColumn;
    Column::iterator cursorCell;
};

} // namespace brush
