// The canvas's cell-access operations over its layer stack (bottom first): layer bounds, colouring cells,
// lending, drawing and saving one cell of a layer, and the copy-out that the cut-out worker reads layers
// with. The canvas forwards its interface functions here after its own steps (painting status, refresh).
//
// Thread: the main thread, except StackGetBoundRect and StackPaintLayerCopyToContinuousMemory, which the
// cut-out worker calls while the main thread paints, undoes and redoes; the stack itself must not change
// meanwhile (layers added, deleted or moved), which the canvas ensures with its stack lock.
#pragma once

#include <vector>

#include "layers/CPaintLayer.h"

// The first layer of `stack` with id `layerID`, nullptr when none.
CVirtualLayer* StackFindLayer(const std::vector<CVirtualLayer*>& stack, int layerID);

// The bounds of layer `layerID`; for -1 the union of the bounds of every layer of the stack (computed in
// floats and truncated). (0, 0, 0, 0) for an id that names no layer and for an empty stack.
VL_RECT StackGetBoundRect(const std::vector<CVirtualLayer*>& stack, int layerID);

// The paint layer's SetCellsColor into `target`: -1 when no layer has the id, -2 when it is not a plain
// paint layer, else 0. The caller refreshes when the layer is not the real active layer.
int StackSetCellsColor(const std::vector<CVirtualLayer*>& stack, CDisplayTexture* target, int layerID, int cx,
                       int cy, unsigned int colour, int countX, int countY);

// The layer's cell (CPaintLayer::GetCellBuffer); nullptr when no layer has the id or it is a text layer.
unsigned char* StackLayerGetCellBuffer(const std::vector<CVirtualLayer*>& stack, int layerID, int cx, int cy,
                                       int readOnly);

// Draws the layer's cell into `target`: a paint layer as it shows it, the selection layer through its own
// cell display, an image layer not at all (it is drawn as one picture). -1 no layer, -2 a text layer, 0.
int StackLayerUpdateCell(const std::vector<CVirtualLayer*>& stack, CDisplayTexture* target, int layerID,
                         int cx, int cy, bool blend);

// Queues the layer's cell under its stroke (CPaintLayer::SaveCellInfo): -1 no layer, -2 a text layer, else
// the layer's result.
int StackLayerSaveCellInfo(const std::vector<CVirtualLayer*>& stack, int layerID, int cx, int cy);

// Copies the layer's pixels of `rect` out (CPaintLayer::CopyToContinuousMemory): -1 no layer, -2 a text
// layer, else the layer's result. The caller clears `out` first.
int StackPaintLayerCopyToContinuousMemory(const std::vector<CVirtualLayer*>& stack, int layerID, VL_RECT rect,
                                          unsigned char* out);
