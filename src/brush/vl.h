// The brush engine's flat interface (prefix VL_) and the cell provider it needs from its host.
//
// The engine owns no pixels: it paints into 64 x 64 cells of 8-bit premultiplied R, G, B, A (rows of 256
// bytes, top row first) that the host lends one at a time through VLD_GetTileMemory.
//
// Handles are void*: a canvas (one per paint layer, with its cell provider, dirty cells and history) and
// a brush (from a setting file or a package entry, not tied to any canvas). The engine has no thread and
// takes no lock; a canvas and the brush painting on it are used from one thread at a time.
//
// One stroke on one canvas:
//   VL_BeginOneStroke
//   per pointer sample: VL_StrokeTo (the first with dtime above 5, say 5.1), then VL_GetDirtyCellCount,
//     VL_GetDirtyCellInfo for each index (copy or upload those cells), then VL_ClearDirty
//   VL_StrokeTo with the stroke's own brush and colour and dtime -1, and its dirty cells as above: the
//     smoother holds back a sample far from the one before it, and this draws it into this stroke
//   VL_EndOneStroke
#pragma once

// Cell provider, defined by the host (the paint document engine's cell cache; tests define their own).
// Returns the 16384-byte cell (cx, cy) of the store `context`, cell indices signed: cell (cx, cy) covers
// canvas pixels cx*64 .. cx*64+63 and cy*64 .. cy*64+63. `readOnly` is 0 when the engine will write the
// cell and 1 when it only samples it. Within one stroke call the same cell must yield the same pointer,
// valid until the caller has read that call's dirty cells. NULL makes the current dab or sample stop.
unsigned char* VLD_GetTileMemory(void* context, int cx, int cy, int readOnly);

// The brush package, open once per process. VL_Init opens the ZIP archive at `packagePath` and keeps it,
// closing one opened before; it returns the handle, or NULL when the archive cannot be opened (then no
// package is open). A NULL path returns NULL and changes nothing. VL_Exit closes the package: 0, or -1
// when it did not close cleanly; 0 when none was open. Neither may run while a brush is being created.
void* VL_Init(const char* packagePath);
int VL_Exit();

// Colour conversion in place on three floats, each 0..1 (hue a fraction of the colour circle).
void VL_RGBtoHSVf(float* r, float* g, float* b);
void VL_HSVtoRGBf(float* h, float* s, float* v);

// A new canvas, without a cell provider; records (and prints) "CreateCanvas = <id>\n\r".
void* VL_CreateCanvas();
// Records and prints "DestroyCanvas = <id>\n\r", then frees the canvas; its cells are the provider's.
void VL_DestroyCanvas(void* canvas);
// The provider context passed with every cell request of this canvas; set before the first stroke.
void VL_SetContext(void* canvas, void* context);

// Cells fetched for writing since the last VL_ClearDirty, in ascending cell x, then ascending cell y.
// An index outside 0..count-1 returns NULL and leaves cx and cy unchanged.
int VL_GetDirtyCellCount(void* canvas);
unsigned char* VL_GetDirtyCellInfo(void* canvas, int index, int* cx, int* cy);
void VL_ClearDirty(void* canvas);
// The same over the cells fetched for writing since the last VL_BeginOneStroke or VL_EndOneStroke.
int VL_GetStrokeDirtyCellCount(void* canvas);
unsigned char* VL_GetStrokeDirtyCellInfo(void* canvas, int index, int* cx, int* cy);
// Each only empties the stroke-dirty cells; neither touches a brush.
void VL_BeginOneStroke(void* canvas);
void VL_EndOneStroke(void* canvas);

// A brush (every setting 0, no curves) loaded from the setting file at `path`, or NULL when the file
// cannot be opened. With a canvas, the canvas records and prints "CreateBrush canvas = <id>, file =
// <path>\n\r".
void* VL_CreateBrush(void* canvas, const char* path);
// The same from the entry `entryName` of the open package, found without regard to ASCII case ("pen_1.bru",
// "eraser_1.bru", "brush_1.bru"). NULL when no package is open, or the entry is missing, damaged or does
// not open with the engine's password. The name is only read; the history line names the entry as stored.
void* VL_CreateBrushFromPackage(void* canvas, const char* entryName);
// Setting `index` 0..37 (anything else is a programming error). Setting with a canvas records and prints
// "SetBrushParam canvas = <id>, nItem = <index>, fValue= <value> \n\r"; the getter ignores the canvas.
void VL_SetBrushParam(void* canvas, void* brush, int index, float value);
float VL_GetBrushParam(void* canvas, void* brush, int index);
// Frees the brush; NULL is ignored and the canvas is not used.
void VL_DestroyBursh(void* canvas, void* brush);

// One pointer sample on a canvas with a cell provider: colour 0x00BBGGRR becomes the brush's colour,
// then (x, y) canvas pixels with pressure 0..1 and dtime seconds since the previous sample go through the
// smoother and the dynamics. dtime above 5 starts a stroke; a negative dtime ends one, drawing a held-back
// sample without a new point. Records, without printing, "StrokeTo canvas = <id>, color=<colour>, x= <x>,
// y= <y>, pressure = <pressure>, interval=<dtime>\n\r".
void VL_StrokeTo(void* canvas, void* brush, unsigned int colour, int x, int y, float pressure, float dtime);
// The brushes' random draws (jitter, radius and tracking noise, random inputs) start again from `seed`: a
// stroke begun with the same seed draws the same sequence, so painting its points again paints it alike.
void VL_SeedRandom(unsigned int seed);

// History: each line at most 299 characters and ending in "\n\r". VL_GetEvent copies line `index`
// (0..count-1, anything else is a programming error) with its zero into `line`, which holds 300 bytes,
// and returns 0. VL_SaveEvents writes every line verbatim to the file at `path`: 0, or -1 when the file
// cannot be created or written.
void VL_AddEventForSetBackGround(void* canvas, const char* path);
int VL_GetEventCount(void* canvas);
int VL_GetEvent(void* canvas, int index, char* line);
int VL_SaveEvents(void* canvas, const char* path);
