// TiledSurface: the brush engine's view of one layer, an unbounded signed grid of 64 x 64 cells that it
// borrows from the cell provider (VLD_GetTileMemory) one at a time and never owns.
//
// It rasterises dabs into the cells, samples the average colour under a disc, and records every cell it
// fetched for writing in two sets: the dirty cells (emptied by the caller after each stroke step) and the
// stroke-dirty cells (emptied at stroke boundaries). Used from one thread at a time; it takes no lock, so
// keeping other threads off a layer's cells during a stroke call is the caller's task.
#pragma once

#include "dirty_cell_set.h"
#include "surface.h"

namespace brush {

inline constexpr int CELL_SIZE = 64;
inline constexpr int CELL_BYTES = CELL_SIZE * CELL_SIZE * 4;

class TiledSurface : public Surface {
public:
    TiledSurface() = default;

    // The provider context passed to every cell request of this surface.
    void set_context(void* context) { tile_context = context; }
    void* context() const { return tile_context; }

    // A drawing section; dabs may only be drawn inside one. Sections nest.
    void begin_atomic();
    void end_atomic();

    // Cell (cx, cy) from the provider, or NULL. A cell fetched for writing enters both dirty sets.
    unsigned char* get_tile_memory(int cx, int cy, bool readOnly);

    // Rasterises a circular or elliptical dab with a hardness fall-off. Returns false without fetching
    // any cell when nothing would be drawn (opaque 0, radius below 0.1, hardness 0, a position that is
    // not a finite number within +-1e9); true otherwise, also when the provider gave no cell.
    bool draw_dab(float x, float y, float radius, float r, float g, float b, float opaque, float hardness,
                  float eraserAlpha, float ellipseRatio, float ellipseAngle) override;
    // The average under a disc, each pixel weighted by 1 - (distance / radius)^2. Transparent (or no
    // cell, or a position that is not a finite number) gives r, g, b = 0, 1, 0 and a = 0.
    void get_color(float x, float y, float radius, float* r, float* g, float* b, float* a) override;

    // Dirty cells in ascending cell x, then ascending cell y; an index outside 0..count-1 gives NULL and
    // leaves cx and cy alone.
    int GetDirtyCount() const { return dirty_cells.count(); }
    unsigned char* GetDirtyInfo(int index, int* cx, int* cy) { return dirty_cells.get(index, cx, cy); }
    void ClearDirty() { dirty_cells.clear(); }
    int GetStrokeDirtyCount() const { return stroke_dirty_cells.count(); }
    unsigned char* GetStrokeDirtyInfo(int index, int* cx, int* cy) {
        return stroke_dirty_cells.get(index, cx, cy);
    }
    void ClearStrokeDirty() { stroke_dirty_cells.clear(); }

    static constexpr int pixel_scale = 256;

private:
    int atomic = 0;
    DirtyCellSet dirty_cells;
    DirtyCellSet stroke_dirty_cells;
    void* tile_context = nullptr;
};

} // namespace brush
