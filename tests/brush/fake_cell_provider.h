// A cell provider for the brush engine's tests: cells in a map, made zeroed on first request, with a log
// of every request and the option to refuse chosen cells.
#pragma once

#include "tiled_surface.h"

#include <array>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

struct CellRequest {
    int cx, cy, readOnly;
    bool operator==(const CellRequest&) const = default;
};

class FakeCellStore {
public:
    unsigned char* get(int cx, int cy, int readOnly);

    // Pixel (px, py) of the canvas, R, G, B, A; made on demand.
    unsigned char* pixel(int px, int py);
    void fill(int cx, int cy, unsigned char r, unsigned char g, unsigned char b, unsigned char a);
    bool has_cell(int cx, int cy) const { return cells.count({cx, cy}) != 0; }

    std::vector<CellRequest> requests;
    std::set<std::pair<int, int>> refused;

private:
    std::map<std::pair<int, int>, std::unique_ptr<std::array<unsigned char, 16384>>> cells;
};

// A tiled surface over its own fake cells, inside a drawing section.
struct CellCanvas {
    CellCanvas() {
        surface.set_context(&store);
        surface.begin_atomic();
    }
    CellCanvas(const CellCanvas&) = delete;
    CellCanvas& operator=(const CellCanvas&) = delete;

    FakeCellStore store;
    brush::TiledSurface surface;
};
