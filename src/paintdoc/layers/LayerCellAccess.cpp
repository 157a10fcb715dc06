// The canvas's cell-access operations: a layer looked up by id and checked for its type, then forwarded.
#include "layers/LayerCellAccess.h"

#include <algorithm>
#include <cmath>

namespace {

// The layer as a paint layer (paint, image and selection layers are), nullptr for text layers.
CPaintLayer* AsPaintLayer(CVirtualLayer* layer) {
    // Text layers are rejected by type before the cast; any other layer that is not a CPaintLayer
    // also comes back as nullptr from dynamic_cast.
    if (layer == nullptr || layer->GetLayerType() == TEXT_LAYER) return nullptr;
    return dynamic_cast<CPaintLayer*>(layer);
}

} // namespace

CVirtualLayer* StackFindLayer(const std::vector<CVirtualLayer*>& stack, int layerID) {
    // A linear search from the bottom of the stack, so when two layers share an id the lower one
    // is returned.
    auto found = std::find_if(stack.begin(), stack.end(),
                              [layerID](CVirtualLayer* layer) { return layer->GetLayerID() == layerID; });
    return found == stack.end() ? nullptr : *found;
}

VL_RECT StackGetBoundRect(const std::vector<CVirtualLayer*>& stack, int layerID) {
    // Any id other than -1 gives that one layer's bounds; -1 gives the union over the stack.
    if (layerID != -1) {
        CVirtualLayer* layer = StackFindLayer(stack, layerID);
        return layer != nullptr ? layer->GetBoundRect() : VL_RECT{0, 0, 0, 0};
    }
    if (stack.empty()) return VL_RECT{0, 0, 0, 0};
    // These start at 0, but the first layer overwrites them (i == 0), so the union does not have
    // to contain the origin.
    float left = 0, top = 0, right = 0, bottom = 0;
    for (size_t i = 0; i < stack.size(); ++i) {
        const VL_RECT r = stack[i]->GetBoundRect();
        const float x0 = static_cast<float>(r.x), y0 = static_cast<float>(r.y);
        const float x1 = x0 + static_cast<float>(r.width), y1 = y0 + static_cast<float>(r.height);
        left = i == 0 ? x0 : std::min(left, x0);
        top = i == 0 ? y0 : std::min(top, y0);
        right = i == 0 ? x1 : std::max(right, x1);
        bottom = i == 0 ? y1 : std::max(bottom, y1);
    }
    // For example, bounds (10, 20, 100, 50) and (-5, 0, 30, 30) give left -5, top 0, right 110 and
    // bottom 70, so the result is (-5, 0, 115, 70).
    return VL_RECT{static_cast<int>(std::trunc(left)), static_cast<int>(std::trunc(top)),
                   static_cast<int>(std::trunc(right - left)), static_cast<int>(std::trunc(bottom - top))};
}

int StackSetCellsColor(const std::vector<CVirtualLayer*>& stack, CDisplayTexture* target, int layerID, int cx,
                       int cy, unsigned int colour, int countX, int countY) {
    CVirtualLayer* layer = StackFindLayer(stack, layerID);
    if (layer == nullptr) return -1;
    // Only a plain PAINT_LAYER is coloured; image and selection layers also return -2 here.
    CPaintLayer* paint = layer->GetLayerType() == PAINT_LAYER ? AsPaintLayer(layer) : nullptr;
    if (paint == nullptr) return -2;
    paint->SetCellsColor(target, cx, cy, colour, countX, countY);
    return 0;
}

unsigned char* StackLayerGetCellBuffer(const std::vector<CVirtualLayer*>& stack, int layerID, int cx, int cy,
                                       int readOnly) {
    // A failed lookup passes nullptr straight into AsPaintLayer, which returns nullptr for it.
    CPaintLayer* paint = AsPaintLayer(StackFindLayer(stack, layerID));
    return paint != nullptr ? paint->GetCellBuffer(cx, cy, readOnly) : nullptr;
}

int StackLayerUpdateCell(const std::vector<CVirtualLayer*>& stack, CDisplayTexture* target, int layerID,
                         int cx, int cy, bool blend) {
    CVirtualLayer* layer = StackFindLayer(stack, layerID);
    if (layer == nullptr) return -1;
    CPaintLayer* paint = AsPaintLayer(layer);
    if (paint == nullptr) return -2;
    // The selection layer takes the call with a fifth argument, nullptr; an image layer falls
    // through both tests and returns 0 without drawing.
    if (layer->GetLayerType() == SELECTION_LAYER)
        return paint->UpdateCellToDisplay(target, cx, cy, blend, nullptr);
    if (layer->GetLayerType() == PAINT_LAYER) return paint->UpdateCellToDisplay(target, cx, cy, blend);
    return 0;
}

int StackLayerSaveCellInfo(const std::vector<CVirtualLayer*>& stack, int layerID, int cx, int cy) {
    CVirtualLayer* layer = StackFindLayer(stack, layerID);
    if (layer == nullptr) return -1;
    CPaintLayer* paint = AsPaintLayer(layer);
    // A text layer gives -2; any other layer's result, error or not, is passed back unchanged.
    return paint != nullptr ? paint->SaveCellInfo(cx, cy) : -2;
}

int StackPaintLayerCopyToContinuousMemory(const std::vector<CVirtualLayer*>& stack, int layerID, VL_RECT rect,
                                          unsigned char* out) {
    CVirtualLayer* layer = StackFindLayer(stack, layerID);
    if (layer == nullptr) return -1;
    CPaintLayer* paint = AsPaintLayer(layer);
    // Runs on the cut-out worker as well, so it relies on the caller holding the stack steady
    // while it runs.
    return paint != nullptr ? paint->CopyToContinuousMemory(rect, out) : -2;
}
