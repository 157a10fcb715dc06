// The brush engine's flat interface (prefix VL_) and the cell provider it needs from its host.
//
// The engine owns no pixels: it paints into 64 x 64 cells of 8-bit premultiplied R, G, B, A (rows of 256
// bytes, top row first) that the host lends one at a time through VLD_GetTileMemory.
#pragma once

// Cell provider, defined by the host (the paint document engine's cell cache; tests define their own).
// Returns the 16384-byte cell (cx, cy) of the store `context`, cell indices signed: cell (cx, cy) covers
// canvas pixels cx*64 .. cx*64+63 and cy*64 .. cy*64+63. `readOnly` is 0 when the engine will write the
// cell and 1 when it only samples it. Within one stroke call the same cell must yield the same pointer,
// valid until the caller has read that call's dirty cells. NULL makes the current dab or sample stop.
unsigned char* VLD_GetTileMemory(void* context, int cx, int cy, int readOnly);

// Colour conversion in place on three floats, each 0..1 (hue a fraction of the colour circle).
void VL_RGBtoHSVf(float* r, float* g, float* b);
void VL_HSVtoRGBf(float* h, float* s, float* v);
