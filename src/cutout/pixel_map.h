// PixelMap: a per-pixel table of ints read as map[row][column], made once per loaded photo and reused
// by every matting run on it. Starts zero-filled.
#pragma once

#include <cstddef>
#include <vector>

class PixelMap {
public:
    void create(int rows, int cols) {
        columns = cols;
        values.assign(static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols), 0);
    }
    void release() {
        values = std::vector<int>();
        columns = 0;
    }
    bool empty() const { return values.empty(); }

    int* operator[](int row) { return values.data() + static_cast<std::size_t>(row) * columns; }
    const int* operator[](int row) const { return values.data() + static_cast<std::size_t>(row) * columns; }

private:
    std::vector<int> values;
    std::size_t columns = 0;
};
