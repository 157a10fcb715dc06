/*
 * Holds the fake cells as 64 by 64 RGBA arrays of 16384 bytes in a map keyed by cell coordinates,
 * each created zeroed on first use. get logs every request and answers refused cells with null;
 * pixel maps canvas coordinates to a cell and a byte offset; VLD_GetTileMemory passes the engine's
 * requests on to the store given as its context.
 */
#include "fake_cell_provider.h"

#include "brush/vl.h"

unsigned char* FakeCellStore::get(int cx, int cy, int readOnly) {
    requests.push_back({cx, cy, readOnly});
    // Refused cells are still logged, but they are never created.
    if (refused.count({cx, cy}) != 0) return nullptr;
    auto& cell = cells[{cx, cy}];
    if (!cell) cell = std::make_unique<std::array<unsigned char, 16384>>(std::array<unsigned char, 16384>{});
    return cell->data();
}

// Rounds toward negative infinity: -1 gives -1, -64 gives -1 and -65 gives -2, so negative pixels
// fall in the right cell.
static int floor_div64(int v) { return v >= 0 ? v / 64 : -((-v + 63) / 64); }

unsigned char* FakeCellStore::pixel(int px, int py) {
    const int cx = floor_div64(px), cy = floor_div64(py);
    auto& cell = cells[{cx, cy}];
    if (!cell) cell = std::make_unique<std::array<unsigned char, 16384>>(std::array<unsigned char, 16384>{});
    return cell->data() + ((py - cy * 64) * 64 + (px - cx * 64)) * 4;
}

void FakeCellStore::fill(int cx, int cy, unsigned char r, unsigned char g, unsigned char b, unsigned char a) {
    for (int py = cy * 64; py < cy * 64 + 64; py++) {
        for (int px = cx * 64; px < cx * 64 + 64; px++) {
            unsigned char* p = pixel(px, py);
            p[0] = r;
            p[1] = g;
            p[2] = b;
            p[3] = a;
        }
    }
}

unsigned char* VLD_GetTileMemory(void* context, int cx, int cy, int readOnly) {
    return static_cast<FakeCellStore*>(context)->get(cx, cy, readOnly);
}
