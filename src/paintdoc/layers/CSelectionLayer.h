// CSelectionLayer: the canvas's one selection mask (layer id 99999, type 3, above every other layer). It
// is a paint layer that the ordinary brushes paint while painting into the selection is on; its cells
// are stored and undone like any paint layer's. Only its display differs: while any cell in view has
// content, everything outside the painted mask is covered by a translucent dark overlay (empty pixels of
// painted cells too); while it has none, nothing is drawn.
//
// Because the overlay depends on whether the mask has content at all, a refresh is drawn only as a
// whole: the pump takes the handed-over batches as they arrive (so the refresh thread goes on after every
// batch) and keeps them until the end item, then draws everything at once.
//
// Thread: as CPaintLayer; the collected batches belong to the main thread.
#pragma once

#include <vector>

#include "layers/CPaintLayer.h"

// The overlay pixel (premultiplied black at alpha 129).
constexpr unsigned char SELECTION_OVERLAY[4] = {0, 0, 0, 129};

class CSelectionLayer : public CPaintLayer {
public:
    // The paint layer's construction; no mask content known yet.
    CSelectionLayer(const dw_layer_info* row, VL_RECT view, CDatabase* database, LAYER_REFRESH_CB callback,
                    void* param, int stroke);
    ~CSelectionLayer() override;

    // Every cell with content becomes transparent under `stroke` (stored while recording) without being
    // drawn; then `target`, when not null, is cleared and the layer starts its own refresh. 0, or -1 (and
    // nothing changed) when it has no cell.
    int Clear(CDisplayTexture* target, int stroke) override;
    // Collects the handed-over items; when the end item has come, draws the whole refresh (see the
    // header note). -1 when nothing is due, 5 when the refresh has just been drawn, else the status.
    int UpdateInfoToTexture(CDisplayTexture* target, bool flag) override;
    // A copy of `source` (the cell itself, read-only, when null) with every all-zero pixel turned into the
    // overlay pixel, drawn into `target` when not null. The stored cell does not change. Returns 0.
    int UpdateCellToDisplay(CDisplayTexture* target, int cx, int cy, bool blend,
                            unsigned char* source) override;
    using CPaintLayer::UpdateCellToDisplay;
    // True while strokes are not limited by the mask: no content in the last complete refresh, or hidden.
    bool bEffect();

    // Whether the last complete refresh found a byte other than 0 in a cell of the view.
    bool m_bHasMask = false;

private:
    // Draws the collected refresh into `target` and completes it.
    void DrawCollected(CDisplayTexture* target);

    std::vector<std::vector<CELL_ITEM>> m_vectorCollected; // batches of the refresh under way
};
