// The paint document engine's flat interface (prefix VLD_): the shared records and the functions that
// hosts and the cut-out workspace call. Every function but creation, initialisation, conversions and
// catalogue queries takes the opaque VLD_CONTEXT handle.
#pragma once

#include "paintdoc/filter_param_types.h"

#include <cstdint>
#include <string>

// ---- document store: shared records -----------------------------------------------------------------

// A rectangle in canvas pixels (or, where a function says so, in cell indices).
struct VL_RECT {
    int32_t x;
    int32_t y;
    int32_t width;
    int32_t height;
};

// One event of the document's event log, copied by value. Numbers travel as 32-bit floats (ids, offsets,
// alphas and 24-bit colours are exact); events about one layer carry its id in Para1.
struct myeventinfo {
    int32_t EventIndex = 0; // position in the log, numbered from 1
    float Time = 0;
    int32_t EventClass = 0;
    int32_t StrokeID = 0; // the stroke number current when the event was recorded
    float Para1 = 0, Para2 = 0, Para3 = 0, Para4 = 0, Para5 = 0, Para6 = 0, Para7 = 0, Para8 = 0, Para9 = 0;
    std::string FileName;     // text argument, empty when none
    std::string FileNameFrom; // second text argument (as a rule the previous value), empty when none
};

// The classes of logged events (myeventinfo::EventClass) and the fields each carries; fields not named
// are 0 or "". Layer events carry the layer id in Para1. Classes 1, 2, 4, 6 and 9 come only from older
// documents; the history cuts keep some of them.
enum EVENT_CLASS : int32_t {
    EVENT_LEGACY_1 = 1,          // never recorded; kept by the cut below a stroke
    EVENT_LEGACY_2 = 2,          // never recorded; kept by the cut below a stroke
    EVENT_BRUSH_CREATE = 3,      // FileName: the setting file or package entry the brush is made from
    EVENT_LEGACY_4 = 4,          // never recorded; kept by the cut above a position
    EVENT_STROKE_POINT = 5,      // Para2 colour 0x00BBGGRR, Para3/4 x, y, Para5 pressure, Para6 seconds
    EVENT_BACKGROUND_LEGACY = 6, // FileName the background, Para2/3 from resources, tiled
    EVENT_BRUSH_DESTROY = 7,     // Para1-4 brush settings 0-3, FileName the brush's name
    EVENT_BRUSH_PARAM = 8,       // Para1 setting index, Para2 new value, Para3 old value, FileName brush
    EVENT_BACKGROUND_OLD = 9,    // FileName the background to go back to, Para1/2 its flags
    EVENT_STROKE_BEGIN = 10,     // Para1 layer
    EVENT_STROKE_END = 11,       // Para1 layer
    EVENT_BACKGROUND = 12,       // FileName new, FileNameFrom old; Para2/3 new, Para5/6 old flags
    EVENT_BACKGROUND_RATIO = 14, // Para2 new ratio, Para3 the ratio saved before
    EVENT_SELECTION = 15,        // Para1 99999, Para2 1 on / 0 off
    EVENT_LAYER_ADD = 30,        // Para1 layer, Para2 stack position asked for, Para3 layer type
    EVENT_LAYER_COPY = 31,       // Para1 source layer, Para2 new layer
    EVENT_LAYER_DELETE = 32,     // Para1 layer, Para2 position, Para3 visible, Para4 active, Para5 type
    EVENT_LAYER_ACTIVE = 34,     // Para1 new active layer, Para2 the one before (-1 none)
    EVENT_LAYER_ORDER = 35,      // Para1 layer, Para2 new position, Para3 old position
    EVENT_LAYER_VISIBLE = 36,    // Para1 layer, Para2 1 visible / 0 hidden
    EVENT_LAYER_OFFSET = 37,     // Para1 layer, Para2/3 new offset, Para4/5 old offset
    EVENT_LAYER_ALPHA = 38,      // Para1 layer, Para2 new alpha, Para3 the alpha saved before
    EVENT_LAYER_CLEAR = 40,      // Para1 layer
    EVENT_LAYER_CONVERT = 41,    // Para1 source layer, Para2 new layer, Para3 its type (0)
    EVENT_LAYER_LIMIT = 42,      // Para1 layer, Para2-5 new rectangle, Para6-9 old rectangle
    EVENT_SELECTION_MASK = 44,   // Para1 99999, Para2 99999, Para3 3
    EVENT_TEXT_FONT = 60,        // Para1 layer; FileName, Para2/3 new font; FileNameFrom, Para4/5 old
    EVENT_TEXT = 61,             // Para1 layer, FileName new text, FileNameFrom old text
    EVENT_TEXT_FORMAT = 62,      // Para1 layer, FileName / FileNameFrom new / old format string
    EVENT_LAYER_FILTERS = 70,    // Para1 layer, FileName / FileNameFrom new / old filter list string
    EVENT_IMAGE_IMPORT = 80,     // Para1 layer, Para2/3 image size, Para4/5 position in the layer
    EVENT_PLUGIN = 90,           // Para2 plug-in id; the rest belongs to the plug-in
};

// The kind of a layer (the layer table's layerType).
enum LAYER_TYPE : int32_t {
    PAINT_LAYER = 0,
    TEXT_LAYER = 1,
    IMAGE_LAYER = 2,
    SELECTION_LAYER = 3,
};

// One row of the document's layer table. Ordinary layers have ids below 99999; 99999 is the selection layer.
struct dw_layer_info {
    int32_t layerID;
    int32_t layerType; // LAYER_TYPE
    double dOrder;     // stacking key
    int32_t bVisible;
    int32_t nOffsetX; // canvas pixels
    int32_t nOffsetY;
    int32_t nAlpha; // opacity 0 to 255
    int32_t nMethod;
    int32_t bActive;
    int32_t bDelete; // 1 once deleted; the row stays for undo
    int32_t nLeft;   // limit rectangle in canvas pixels, all 0 when the layer has none
    int32_t nTop;
    int32_t nWidth;
    int32_t nHeight;
};

// The size of the path buffer that VLD_LayerText_GetFont fills (a file path and its terminating zero).
constexpr int VLD_TEXT_FONT_PATH_BUFFER = 4096;

// A text layer's drawing format: twenty 32-bit fields whose order and widths are part of the interface.
// Colours are 0xAABBGGRR; control points are canvas pixels relative to the layer.
struct DRAWING_TEXT_FORMAT {
    uint32_t FontColor;
    uint32_t EdgeColor;
    int32_t TxtMode; // 1 paragraph, else text along the path
    float Spacing;
    float BPx0, BPy0, BPx1, BPy1, BPx2, BPy2, BPx3, BPy3;
    int32_t bEdge;
    int32_t bEFilled;
    float EScale;
    float EWidth;
    int32_t Align; // 0 left, 1 centre, 2 right, 3 justified
    int32_t LineW;
    float LineS;
    int32_t TextStyleIndex;
};

// ---- engine interface: context and document ----------------------------------------------------------
// Every function below takes the handle (VLD_CONTEXT, a void*) made by VLD_CreateContext or an open
// function first and runs on the thread that owns the GL context unless it says otherwise. Results are 0
// for success, -1 for a refused request: a null handle, a handle whose document is not open (only
// VLD_GetCanvasSize, VLD_CanvasDisplayPrepare and the plug-in registry answer then), an id that names no
// layer, or an argument out of range; -2 for a layer of the wrong type. A call that is refused changes
// nothing. The calls that change a document first end an undo or redo state, which cuts the undone part
// of the history from the document.

// The host's refresh callback: (0, 2) a batch of a layer's cells is handed over and (0, 100) the last
// one, both on a refresh thread; (2, 2) a layer is drawn and (1, 0) the whole picture is refreshed, on
// the main thread. It must return at once without calling the engine or touching UI; its result is
// ignored.
typedef int (*NOTIFY_REFRESH_CB)(int code, int arg);

extern "C" {

// A context holding a canvas without a document (size 0 x 0); open one into it with VLD_OpenDatabase.
void* VLD_CreateContext();
// Opens (creating it when missing) the document at `path` into a context from VLD_CreateContext, with
// the view {viewX, viewY, viewW, viewH} (canvas pixels; positive sizes) and render targets of canvasW x
// canvasH pixels. A new document gets one paint layer. 0; -1 when the file cannot be opened or created
// as a document (the context stays without a document and can still be closed), when the context already
// had an open called on it, or for sizes that are not positive.
int VLD_OpenDatabase(void* handle, const char* path, NOTIFY_REFRESH_CB callback, int viewX, int viewY,
                     int viewW, int viewH, int canvasW, int canvasH);
// VLD_CreateContext followed by VLD_OpenDatabase; NULL when the open fails.
void* VLD_OpenDatabaseAndTable2(const char* path, NOTIFY_REFRESH_CB callback, int viewX, int viewY, int viewW,
                                int viewH, int canvasW, int canvasH);
// The same with a canvas of 1024 x 1024.
void* VLD_OpenDatabaseAndTable(const char* path, NOTIFY_REFRESH_CB callback, int viewX, int viewY, int viewW,
                               int viewH);
// The canvas size given at open (0 x 0 before). Any thread. 0; -1 for a null handle.
int VLD_GetCanvasSize(void* handle, int* width, int* height);
// Waits for the document's refreshes and pending writes, closes it and frees the context. NULL: nothing.
void VLD_CloseDatabase(void* handle);

// ---- refresh: layers are loaded on threads of their own and drawn by VLD_CanvasDisplayPrepare ----

// Starts refreshing every layer for the current view (a running refresh is stopped first). 0 or -1.
int VLD_StartRefreshing(void* handle);
// Waits (bounded) for a running refresh, then refreshes the active layer alone. 0; -1 when the wait
// cannot end (no active layer) or takes too long.
int VLD_StartRefreshingActiveLayer(void* handle);
// Draws every visible layer into the active layer's target at once, waiting for each (bounded). 0 or -1.
int VLD_WaitRefreshed(void* handle);
// Runs the refresh until it is complete (bounded). 0 or -1.
int VLD_WaitRefreshed2(void* handle);
// Stops every layer's refresh and waits for their threads. 0 or -1.
int VLD_CancelRefreshing(void* handle);
// One step of the refresh; call it once per host tick (the refresh advances only here). 6 nothing to do
// (refreshed, or no document); 0 the refresh just completed (reported with (1, 0)), or it cannot go on
// because no layer is active; otherwise the loading layer's state (1 loading); -1 for a null handle.
int VLD_CanvasDisplayPrepare(void* handle);

// ---- background: white paper or an image under every layer ----

// The background becomes the image file `name` (a resource file name "name.ext" when fromResource), or
// white paper for "null"; drawn once centred on the canvas origin or, with `tile`, repeated from it.
// 0; -1 (nothing changed, nothing logged) when the image cannot be read or `name` is NULL.
int VLD_SetBackground(void* handle, const char* name, bool fromResource, bool tile);
// Copies the background's name ("null" for none) into `buffer` (at least 512 bytes), cut to 511 bytes
// and a terminating zero. 0 or -1 (then an empty name).
int VLD_GetBackground(void* handle, char* buffer);
// The same into `buffer` of `size` bytes; the name's whole length in bytes, or -1 (then an empty name
// when size > 0).
int VLD_GetBackground2(void* handle, char* buffer, int size);
// The image's scale (1 = one image pixel per canvas pixel): a preview, or with `save` a change that is
// logged. 0; -1 for a ratio that is not a finite number above 0.
int VLD_SetBackgroundRatio(void* handle, float ratio, bool save);
// The current scale; -1 when refused.
float VLD_GetBackgroundRatio(void* handle);

// ---- cell access: a layer's 64 x 64 cells (premultiplied RGBA, top row first) ----

// The layer's bounds in canvas pixels; layer -1: the union of every layer's; (0, 0, 0, 0) for an id that
// names no layer. Also from the cut-out worker while the main thread paints (not while layers are added
// or deleted). 0 or -1.
int VLD_GetBoundRect(void* handle, int layerID, int* x, int* y, int* w, int* h);
// The paint layer's cells cx .. cx + countX - 1, cy .. cy + countY - 1 become the bytes of `colour`
// (0xRRGGBBAA, stored as given), shown at once; not stored. 0; -1 no such layer; -2 not a paint layer.
int VLD_SetCellsColor(void* handle, int layerID, int cx, int cy, unsigned int colour, int countX, int countY);
// The layer's cell (CELL_DATA_SIZE bytes); with readOnly 0 it may be written and belongs to the current
// stroke. Valid until the next VLD_CanvasDisplayPrepare, undo or redo. NULL for no such layer or a text
// layer.
unsigned char* VLD_Layer_GetCellBuffer(void* handle, int layerID, int cx, int cy, int readOnly);
// Shows the layer's cell as it is now. 0; -1 no such layer; -2 a text layer.
int VLD_Layer_UpdateCell(void* handle, int layerID, int cx, int cy, bool blend);
// Stores the layer's cell as it is now under the current stroke. 0; -1 no such layer (or the store
// refused it); -2 a text layer.
int VLD_Layer_SaveCellInfo(void* handle, int layerID, int cx, int cy);
// Copies the layer's pixels of `rect` (layer pixels; premultiplied RGBA, bottom row first) into `out`
// (rect.width * rect.height * 4 bytes, cleared by the caller: only cells with content are written). Also
// from the cut-out worker, as VLD_GetBoundRect. 0; -1 no such layer or a null `out`; -2 a text layer.
int VLD_PaintLayer_CopyToContinuousMemory(void* handle, int layerID, VL_RECT rect, unsigned char* out);

// ---- layers: the stack (position 0 = bottom), its lookups and whole-layer changes ----
// Changes log their event and refresh the canvas (VLD_Layer_SetOffset excepted); -1 for an id that names
// no layer. Ids are below 99999 (99999 is the selection layer).

int VLD_Layer_GetCount(void* handle); // layers, the selection layer not counted
// The id of the layer at `position`; -1 out of range.
int VLD_Layer_GetIDWithOrder(void* handle, int position);
// The layer's position; 0 when none.
int VLD_Layer_GetOrder(void* handle, int layerID);
// The active layer's id (not the selection layer); -1 when none.
int VLD_Layer_GetActive(void* handle);
int VLD_Layer_GetType(void* handle, int layerID);   // LAYER_TYPE; -1 when none
int VLD_Layer_IsVisible(void* handle, int layerID); // 1 visible, 0 hidden; 1 when none
// The opacity shown, 0 to 255; -1 when none. Like a change, it ends an undo state.
int VLD_Layer_GetAlpha(void* handle, int layerID);
int VLD_Layer_GetOffset(void* handle, int layerID, int* x, int* y); // 0 or -1
// The thumbnail's size, and its RGBA8 pixels bottom row first (w * h * 4 bytes). 0 or -1.
int VLD_Layer_GetThumbSize(void* handle, int layerID, int* w, int* h);
int VLD_Layer_GetThumbData(void* handle, int layerID, unsigned char* buffer);
// Adds a paint layer (VLD_Layer_Add2: a layer of `type`, paint or image) at `position` and makes it the
// active layer. Its id; -1 when it cannot be added.
int VLD_Layer_Add(void* handle, int position);
int VLD_Layer_Add2(void* handle, int position, int type);
// Adds a layer of `type` (2 an image layer) at `position` holding width x height premultiplied RGBA8
// `pixels` (bottom row first) with its top-left corner at canvas pixel (x, y). 0; -1 when no layer could
// be added (also for null pixels or a size that is not positive: nothing is added).
int VLD_Layer_Add_ImageData(void* handle, int type, int position, unsigned char* pixels, int width,
                            int height, int x, int y);
// Imports such pixels into a paint or image layer at layer pixel (x, y), as one stroke of that layer. 0;
// -1 no such layer, null pixels or a size that is not positive; -2 neither a paint nor an image layer.
int VLD_LayerPaint_ImportImageData(void* handle, int layerID, unsigned char* pixels, int width, int height,
                                   int x, int y);
// Removes the layer (undo brings it back). `flag` is not used. 0 or -1.
int VLD_Layer_Delete(void* handle, int layerID, bool flag);
// 0; -1 also when the layer is the active one already.
int VLD_Layer_SetActive(void* handle, int layerID);
// Moves the layer to `position`. 0; -1 for a position outside the stack or fewer than two layers.
int VLD_Layer_ChangeOrder(void* handle, int layerID, int position);
int VLD_Layer_SetVisible(void* handle, int layerID, bool visible);
// The opacity (0 to 255): a preview, or with `save` a logged change. -1 also when `alpha` is the saved
// opacity (a preview showing goes back to it).
int VLD_Layer_SetAlpha(void* handle, int layerID, int alpha, bool save);
// Moves the layer to offset (x, y) without refreshing: the caller refreshes.
int VLD_Layer_SetOffset(void* handle, int layerID, int x, int y);
// Shows the layer moved by (dx, dy) until its next move; nothing is logged or refreshed.
int VLD_Layer_PreviewMovingOffset(void* handle, int layerID, int dx, int dy);
// Makes the layer transparent (one stroke, undone in one step). 0 or -1.
int VLD_Layer_Clear(void* handle, int layerID);
// A paint layer copy above the layer. 0; -1 when the layer has no stored cells.
int VLD_Layer_Copy(void* handle, int layerID);
// Converts a text layer into a paint layer of `type` 0 above it. 0; -1 none; -2 a paint layer; -3 an
// empty text layer; a layer converted to its own type is copied.
int VLD_Layer_Convert(void* handle, int layerID, int type);
// No effect, 0 (VLD_Layer_Combine ends an undo state).
int VLD_Layer_EnableLayer(void* handle, int layerID, int enable);
int VLD_Layer_Combine(void* handle, int layerID, int other, int mode);
int VLD_Layer_AddPaintingFromText(void* handle, int layerID, int type);
int VLD_Layer_PasteImage(void* handle, char* path, bool fromResource, int x, int y, int width, int height,
                         float scale);
// A stroke on the named layer for direct cell writes (VLD_Layer_GetCellBuffer, VLD_Layer_SaveCellInfo)
// between the two calls. Begin: 0, -1 no such layer. End: the new stroke number when the canvas is
// refreshed, else 0 (a full refresh is started); 1 for a text layer; -1 no such layer.
int VLD_LayerBeginOneStroke(void* handle, int layerID);
int VLD_LayerEndOneStroke(void* handle, int layerID);
// ---- brush engine: the package and colour conversions, without a handle ----

// The brush package: VLD_Init opens the archive at `packagePath` for package brushes (NULL path: NULL,
// nothing changes; NULL also when the archive cannot be opened) and VLD_Exit closes it (0, or -1 when it
// did not close cleanly; 0 when none was open). Main thread, while no brush is being made.
void* VLD_Init(const char* packagePath);
int VLD_Exit();
// In place on three floats 0..1: red, green, blue become hue (a fraction of the colour circle),
// saturation and value, and back. Any thread.
void VLD_RGBtoHSVf(float* r, float* g, float* b);
void VLD_HSVtoRGBf(float* h, float* s, float* v);

// ---- event log ----

// Logs a plug-in's event record (a myeventinfo*): while the canvas records, it gets the next EventIndex
// and the current StrokeID and is queued; nothing while undoing or redoing. 0; -1 for a null record.
int VLD_RecordEvent(void* handle, void* event);

// ---- plug-in registry: tools handed to the engine as a table of entry points ----
// Each function takes a context with or without a document, goes by the plug-in's id and returns 0; an id
// under which nothing is registered is ignored. Main thread.

// A plug-in's id, chosen by the plug-in.
typedef int32_t DW_PLUGIN_ID;

// A plug-in's table of twelve pointer-sized words, passed by value. The plug-in fills the entries; the
// registry's copy holds the instance in hPlugin. Results of the entries are not looked at.
struct DW_PLUGIN_MODULE {
    void* hPlugin;                                         // the instance
    void* (*pfnCreate)(void* hostContext, void* userData); // at registration: the instance
    int (*pfnDestroy)(void* instance);                     // at unregistration
    int (*pfnRun)(void* instance);
    int (*pfnStop)(void* instance);
    int (*pfnUndo)(void* instance, myeventinfo* event); // an event of class EVENT_PLUGIN undone
    int (*pfnRedo)(void* instance, myeventinfo* event);
    int (*pfnPlay)(void* instance, myeventinfo* event); // replayed
    int (*pfnIsActive)(void* instance);                 // not called by the engine
    const char* (*pfnGetVersion)(void* instance);       // not called by the engine
    DW_PLUGIN_ID (*pfnGetPluginID)(void* instance);     // at registration: the id to keep it under
    const char* (*pfnGetPluginName)(void* instance);    // not called by the engine
};
static_assert(sizeof(DW_PLUGIN_MODULE) == 12 * sizeof(void*));

// Creates the plug-in's instance with this handle as its host context and `userData`, and keeps the
// table under the id the instance reports (an entry under that id is replaced, its instance not
// destroyed).
int VLD_RegisterPlugin(void* handle, DW_PLUGIN_MODULE table, void* userData);
int VLD_RunPlugin(void* handle, DW_PLUGIN_ID id);
int VLD_StopPlugin(void* handle, DW_PLUGIN_ID id);
// Destroys the instance and forgets the plug-in. A canvas destroyed with plug-ins registered calls no
// entry: stop and unregister them first.
int VLD_UnregisterPlugin(void* handle, DW_PLUGIN_ID id);
// ---- text layers (layer type 1): text, font and drawing format ----
// Each takes a layer id: -1 when it names no layer, -2 when the layer is not a text layer; a refused call
// changes nothing. The setters make no refresh due: refresh afterwards (VLD_StartRefreshingActiveLayer).

// The layer's font becomes the face in the file `path` (UTF-8) at `size` points with the FreeType
// encoding `charMap` (0: the face's default; only 0 survives a reopen exactly), or the fallback font (the
// system's "sans") at that size when the file cannot be loaded; the requested path is logged. 0; -1 also
// for a null path, a size that is not positive, or no loadable font at all.
int VLD_LayerText_SetFont(void* handle, int layerID, const char* path, int size, int charMap);
// The layer's text becomes `text` (UTF-8), logged even when unchanged. 0, -1 (also for NULL), -2.
int VLD_LayerText_SetText(void* handle, int layerID, const char* text);
// The layer's format becomes `*format`: a preview drawn at the next refresh, or with `save` a commit,
// logged against the format committed last. 0, -1 (also for NULL), -2.
int VLD_LayerText_SetDrawingTextFormat(void* handle, int layerID, DRAWING_TEXT_FORMAT* format, bool save);
// Shows or hides the path's guide curve (not logged). 0, -1, -2.
int VLD_LayerText_SetShowBezier(void* handle, int layerID, bool show);
// The layer's font: its file path with a terminating zero into `path` (may be NULL; cut to
// VLD_TEXT_FONT_PATH_BUFFER bytes with the zero), its size and char map. For an id that names no text
// layer `path` gets "" and size and char map stay. Always 0.
int VLD_LayerText_GetFont(void* handle, int layerID, char* path, int& size, int& charMap);
// The same with a buffer of `pathSize` bytes: the path is cut to pathSize - 1 bytes and a zero. Always 0.
int VLD_LayerText_GetFont2(void* handle, int layerID, char* path, int pathSize, int& size, int& charMap);
// The length in bytes of the layer's text ("-1" for an id that names no layer, "-2" for another type); with
// a buffer, at most n bytes of it (n < 0 counts as 0) and a terminating zero are written, so the buffer
// holds n + 1 bytes. -1 (and "" when n >= 0) for a handle without a document.
int VLD_LayerText_GetText(void* handle, int layerID, char* buffer, int n);
// The layer's current format; the defaults for an id that names no text layer.
DRAWING_TEXT_FORMAT VLD_LayerText_GetDrawingTextFormat(void* handle, int layerID);

} // extern "C"

// ---- GPU image filters: catalogue --------------------------------------------------------------------

// A point of two floats (canvas pixels or screen points, as each function says).
struct dwpoint {
    float x;
    float y;
};

// A 2D affine transform: (x, y) maps to (a x + c y + tx, b x + d y + ty).
struct DWAffineTransform {
    float a, b, c, d, tx, ty;
};

// ---- affine transforms ---------------------------------------------------------------------------------
// Row-vector convention: a point is the row (x, y, 1) times [a b 0; c d 0; tx ty 1]. "u followed by t"
// maps a point by u first, then by t. Pure functions; the order of every addition is fixed, so results
// are the same bit for bit on every build.

DWAffineTransform DWAffineTransformMake(float a, float b, float c, float d, float tx, float ty);
DWAffineTransform DWAffineTransformMakeIdentity();
// (tx + (c y + a x), ty + (d y + b x)), computed in double and rounded to float.
dwpoint DWPointApplyAffineTransform(const dwpoint& p, const DWAffineTransform& t);
// A translation by (tx, ty) followed by t.
DWAffineTransform DWAffineTransformTranslate(const DWAffineTransform& t, float tx, float ty);
// A scaling by (sx, sy) followed by t.
DWAffineTransform DWAffineTransformScale(const DWAffineTransform& t, float sx, float sy);
// A rotation by `angle` radians (a positive angle turns the x axis towards the y axis) followed by t.
DWAffineTransform DWAffineTransformRotate(const DWAffineTransform& t, float angle);
// t1 followed by t2.
DWAffineTransform DWAffineTransformConcat(const DWAffineTransform& t1, const DWAffineTransform& t2);
// The inverse of t. A singular t (a d - b c = 0) is not detected: its inverse has infinite or NaN
// entries, which callers that turn results into integers must check for.
DWAffineTransform DWAffineTransformInvert(const DWAffineTransform& t);

// ---- transform controller and layer transforms --------------------------------------------------------
// A host moves, scales or turns a layer in three steps: it shows the controller and moves it with the
// mouse, gives the layer a display-only preview transform while the user drags, and applies the transform
// (one undoable stroke) or cancels the preview.

extern "C" {
// Shows the controller (show not 0) through `corners` (four points in outline order) and `centre`, in the
// host's drawing space (that of the view corners given to the display, used unchanged at any zoom), with
// handle `selected` green (2i corner i, 2i + 1 the middle of the edge from corner i to the next; -1 none);
// or hides it (show 0: the pointers are not read and may be NULL). 0; -1 when showing without points.
int VLD_SetTransformContorllerPoints(void* handle, int show, dwpoint* corners, dwpoint* centre, int selected);
// The layer's preview transform becomes (a, b, c, d, tx, ty) in canvas pixels (drawn, never stored). 0 or -1.
int VLD_Layer_PreviewMovingTransform(void* handle, int layerID, float a, float b, float c, float d, float tx,
                                     float ty);
// Drops the layer's preview transform (a preview offset stays). 0 or -1.
int VLD_Layer_CancelPreviewTransform(void* handle, int layerID);
// Bakes (a, b, c, d, tx, ty) (canvas pixels) into the paint layer's cells as one stroke of that layer,
// resampled nearest neighbour; the layer's offset becomes (0, 0) and its preview transform is dropped. One
// undo brings the old cells back. 0; -1 no such layer, or a transform that cannot be baked (|a d - b c|
// below 1e-9, an entry not finite, or a result beyond 2^30 pixels); -2 not a paint layer.
int VLD_Layer_ApplyTransform(void* handle, int layerID, float a, float b, float c, float d, float tx,
                             float ty);
} // extern "C"

// ---- image decoding and file helpers -----------------------------------------------------------------

// Decodes an image file (PNG, JPEG, BMP, TIFF, WebP, JPEG 2000, GIF; told by content, not by name),
// turned upright by its EXIF orientation, exactly as the cut-out engine decodes it.
// - `path`: a file path, or, when `fromBundle` is not 0, a resource file name with its extension.
// - `buffer` NULL: size query; sets *width and *height to the upright pixel size from the header.
// - `buffer` given: *width x |*height| is the wanted size (the image is stretched to it, aspect not
//   kept); the buffer receives width * |height| * 4 bytes of premultiplied R, G, B, A, rows of
//   width * 4 bytes, the image's bottom row first when *height > 0 (GL order), its top row first when
//   *height < 0, in which case *height is set to its absolute value. Transparent pixels are all zero.
// - `premultFlag`: ignored; the output is premultiplied R, G, B, A either way.
// Returns 0, or -1 when the image cannot be read or a size is 0 or beyond the decoder's limits; on -1
// the sizes and the buffer are left untouched.
int GetImageInfo(const char* path, int fromBundle, int* width, int* height, unsigned char* buffer,
                 int premultFlag);

// The path of the program's resource `fileName` ("name.type", split at the last '.'); "" when the name
// has no '.' or no such resource exists.
std::string getFullPathForResource(const char* fileName);
// The path of the resource of that name and type (type without the dot; empty for none); "" when none.
std::string getFullPathForResource(const char* name, const char* type);
// The whole file as UTF-8 text; "" when it cannot be read or is not valid UTF-8.
std::string getContentOfFile(const std::string& path);
// Copies the file `from` to `to`, replacing `to`. The old `to` stays as it was until the copy is
// complete (it is written beside it and renamed over it); copying a file onto itself changes nothing.
// 1 on success, 0 on failure (`from` missing or not a file, `to` not writable).
int CopyFile(const char* from, const char* to);
// Removes the file or the folder with everything in it at `path`; 1 when something was removed, else 0.
int RemoveFile(const char* path);
// Blocks the calling thread for `seconds` (nothing for 0, a negative time or NaN).
void MySleep(double seconds);
// UTF-8 text as UTF-32 code units; the empty string for NULL or text that is not valid UTF-8.
std::wstring UTF8toWchar(const char* text);
// A blurred image of a pixel buffer, for the image filters: `pixels` holds width x height premultiplied
// R, G, B, A in rows of width * 4 bytes, and the image shows them with the buffer's last row on top,
// blurred by the filters' "CIGaussianBlur" with "inputRadius" 30. The image keeps its own copy of the
// pixels (the caller's buffer may go at once) and computes the blur when its pixels are first asked for.
// Returns an `imaging::FilterImage*` owned by the caller, to be released with CIDestroyCIImage; NULL for
// no pixels or a width or height below 1.
void* CICreateCIImage(unsigned char* pixels, int width, int height);
// Releases an image made by CICreateCIImage; nothing for NULL.
void CIDestroyCIImage(void* image);

// The value of one filter parameter, read by the parameter's type: 0 nValue, 1 fValue, 3 and 4 uColor
// (red in the low byte, then green, blue and, for 3, alpha), 2 and 8 szText. Passed by value.
union VARIABLE_VALUE {
    int32_t nValue;
    float fValue;
    uint32_t uColor;
    char szText[512];
};
static_assert(sizeof(VARIABLE_VALUE) == 512);

// One filter parameter. Its name is also the name of the shader uniform it sets.
struct UNI_VARIABLE {
    char szName[100];
    int32_t nType; // PARAM_TYPE (filter_param_types.h)
    VARIABLE_VALUE varValue;
    int32_t nValidMask; // 7: default, maximum and minimum given; 1: only the default
    VARIABLE_VALUE varDefault;
    VARIABLE_VALUE varMax;
    VARIABLE_VALUE varMin;
};

// Ids of the filter algorithms (there is no 0, 2 or 16).
enum ENUM_IMAGE_ALGORITHM {
    IMAGE_ALGORITHM_NEGATIVE = 1,
    IMAGE_ALGORITHM_GRAYSCALE = 3,
    IMAGE_ALGORITHM_BRIGHTNESS = 4,
    IMAGE_ALGORITHM_CONTRAST = 5,
    IMAGE_ALGORITHM_EXPOSURE = 6,
    IMAGE_ALGORITHM_GAMMA = 7,
    IMAGE_ALGORITHM_HIGHLIGHTSHADOW = 8,
    IMAGE_ALGORITHM_HUE = 9,
    IMAGE_ALGORITHM_HAZE = 10,
    IMAGE_ALGORITHM_LEVELS = 11,
    IMAGE_ALGORITHM_MONOCHROME = 12,
    IMAGE_ALGORITHM_OPACITY = 13,
    IMAGE_ALGORITHM_RGB = 14,
    IMAGE_ALGORITHM_PIXELLATEPOSITION = 15,
    IMAGE_ALGORITHM_SATURATION = 17,
    IMAGE_ALGORITHM_WHITEBALANCE = 18,
    IMAGE_ALGORITHM_CROSSHATCH = 19,
    IMAGE_ALGORITHM_HALFTONE = 20,
    IMAGE_ALGORITHM_BULGEDISTORTION = 21,
};

// Catalogue queries; no handle, any thread. Algorithms are named by registry index (0 to
// VLD_GetSupportedCount() - 1); parameter indices leave out the hidden parameter "opacity".
extern "C" {
// Number of algorithms (19).
int VLD_GetSupportedCount();
int VLD_GetAlgorithmSupportedCount();
// Copies the algorithm's name with its terminating zero into `name` (when not null): 0; for an index
// outside the catalogue -1 and an empty name.
int VLD_GetAlgorithmName(int index, char* name);
// Parameters shown to users (without "opacity"); -1 for an index outside the catalogue.
int VLD_GetParamCount(int index);
int VLD_GetAlgorithmParamCount(int index);
// A copy of the parameter's description; all zero for indices outside the catalogue.
UNI_VARIABLE VLD_GetParamInfo(int index, int paramIndex);
UNI_VARIABLE VLD_GetAlgorithmParamInfo(int index, int paramIndex);
// The id of the algorithm named exactly `name` (case matters) and its registry index in `index`; -1 and
// `index` untouched when there is none.
int VLD_GetAlgorithmFromName(const char* name, int& index);
} // extern "C"

// ---- brushes, strokes, undo and redo, the selection mask, display and view ---------------------------
// Main thread, handle first, except VLD_GetPos (any thread). A handle without an open document is refused
// (-1, NULL, nothing) except by VLD_CanvasDisplay2 and VLD_CanvasDisplay, which then draw nothing.
extern "C" {

// A brush from a brush setting file, or from an entry of the brush package opened by VL_Init ("pen_1.bru"),
// listed by the canvas under that name. The attempt is logged (also when it fails). NULL when it does not
// load.
void* VLD_CreateBrush(void* handle, const char* path);
void* VLD_CreateBrushFromPackage(void* handle, const char* name);
// Brush setting `index` (0 to 37; others are ignored and read as 0), logged with its value before.
void VLD_SetBrushParam(void* handle, void* brush, int index, float value);
float VLD_GetBrushParam(void* handle, void* brush, int index);
// Destroys a brush the canvas listed (logged); any other brush is left alone.
void VLD_DestroyBursh(void* handle, void* brush);
// A stroke into the active layer (the selection mask while painting into it is on): begin, then one call
// per pointer sample (x, y canvas pixels; colour 0x00BBGGRR; pressure 0 to 1; dtime seconds since the
// previous sample, above 5 for the first), then end. Every begin must be ended. VLD_EndOneStroke: the next
// stroke number when the canvas was refreshed; 0 when a refresh ran (a new one is started, and the
// picture follows once it completes); 1 for a text layer; -1 without an active layer.
void VLD_BeginOneStroke(void* handle);
void VLD_StrokeTo(void* handle, void* brush, unsigned int colour, int x, int y, float pressure, float dtime);
int VLD_EndOneStroke(void* handle);

// One step back (a whole stroke, clear or layer change) or forward through the document's history; the
// next change through the interface drops what is undone. Undo: 0; -1 nothing to undo; -32 the stroke's
// layer is gone (the step is passed all the same). Redo: 0; -1 nothing to redo; -10 likewise.
int VLD_UndoStroke(void* handle);
int VLD_RedoStroke(void* handle);

// Strokes go into the selection mask (made when missing) while enabled. 0 or -1.
int VLD_EnableSeletionLayerOperation(void* handle, bool enable);

// Draws the canvas into the host's current drawing space: the region texture1 .. texture2 of the canvas
// targets (pixels, y from the top) into the rectangle view1 .. view2 (y from the top of the visible
// area). While a refresh runs, or after a move, the last complete picture is shown moved and scaled to the
// current view. 0.
int VLD_CanvasDisplay2(void* handle, dwpoint texture1, dwpoint texture2, dwpoint view1, dwpoint view2);
// The canvas targets centred in the screen rectangle (x, y from the top, w, h). 0.
int VLD_CanvasDisplay(void* handle, int x, int y, int w, int h);
// A number that changes whenever what VLD_CanvasDisplay2 and VLD_CanvasDisplay draw with the same
// arguments may change: the targets' pixels, the view, the refresh state, the preview of a moved or
// transformed layer, the transform controller, the document opened or closed. A host that draws only
// when something changed draws again when it differs from the number at its last draw. 0 for NULL.
unsigned long long VLD_CanvasDisplayStamp(void* handle);
// The view rectangle (canvas pixels) as VLD_MoivingToPos last set it, one whole rectangle from any thread.
// 0 or -1.
int VLD_GetPos(void* handle, int* x, int* y, int* w, int* h);
// Moves the view to {x, y, w, h} at once (a width or height of 0 or less is ignored); the host then starts
// a refresh (VLD_StartRefreshing), until which a snapshot is shown. 0 or -1.
int VLD_MoivingToPos(void* handle, int x, int y, int w, int h);
// Converts a point in place between canvas pixels and the host's drawing space (origin bottom left) of
// the picture on the screen. 0 or -1.
int VLD_ConvertLogicalToView(void* handle, dwpoint* point);
int VLD_ConvertViewToLogical(void* handle, dwpoint* point);
// Calls the host's refresh callback with (1, 0). 0 or -1.
int VLD_RefreshFrameBuffer(void* handle);

} // extern "C"

// ---- playback: a document's history performed again on a canvas of its own ----
// The handle is a context (every canvas function takes it) whose canvas replays the source document's
// event log into the working document. Main (GL) thread.

extern "C" {

// A playback canvas of w x h on the working document `workPath` replaying the document `sourcePath`, with
// the view {x, y, w, h}. The working document is always new: `workPath` names no file or an empty one.
// NULL when either cannot be opened, the source file does not exist, `workPath` names a file with
// content (the source's own path among them) or w, h <= 0.
void* VLD_PB_OpenDatabaseAndTable2(const char* workPath, const char* sourcePath, NOTIFY_REFRESH_CB callback,
                                   int x, int y, int w, int h);
// The same with the view {-512, -512, 1024, 1024}.
void* VLD_PB_OpenDatabaseAndTable(const char* workPath, const char* sourcePath, NOTIFY_REFRESH_CB callback);
// Replays the next source event, point by point or whole strokes at a time. The replay cursor (the
// source EventIndex replayed last); -1 at the end of the source's log (also for an empty log) or for a
// handle that is not a playback canvas.
int VLD_PB_PlayBackNextEvent(void* handle, bool pointByPoint);
// Replays whole strokes (each shows the cells it left in the source) up to `index`, starting again from an
// empty working document when it lies behind; stops at the source's newest event. The cursor reached; -1
// for a handle that is not a playback canvas.
int VLD_PB_PlayBackSeekTo(void* handle, int index);
// Starts again from the source's first event on an empty working document. The cursor; -1 as above.
int VLD_PB_PlayAgain(void* handle);
// The source's newest StrokeID and EventIndex; -1 as above.
int VLD_PB_GetMaxStroke(void* handle);
int VLD_PB_GetMaxEventIndex(void* handle);
// Switches to editing: the view into x, y, w, h, the replay brush's name into `brushName` (512 bytes) and
// its settings 0 to 4 into `brushParams` (five floats, -5 for a setting not set); a stroke the replay
// stopped inside is closed. `path` is not used. The handle (NULL for one that is not a playback canvas).
void* VLD_PB_EnterEdit(void* handle, const char* path, int* x, int* y, int* w, int* h, char* brushName,
                       float* brushParams);
// No effect. 0.
int VLD_PB_PlayBackNext(void* handle, int unused);
// Closes the playback canvas and frees the handle. NULL: nothing.
void VLD_PB_Close_Database(void* handle);

} // extern "C"

// ---- canvas export and layer filters -----------------------------------------------------------------
// Main (GL) thread. See the shared calling rules above the context functions.

extern "C" {

// The painted area is the union of every layer's bounds with one 64-pixel cell of margin on each side.
// Exported pixels are premultiplied RGBA8 over the background, rows top first, row stride the exported
// width. Every export blocks until its views are drawn, restores the view and starts a full refresh;
// nothing is written past the width x height block it reports.

// How many tiles of tileWidth x tileHeight pixels cover the painted area. 0; -1 (and 0 x 0) for sizes
// that are not positive.
int VLD_GetExprotImageCount(void* handle, int* columns, int* rows, int tileWidth, int tileHeight);
// Exports tile (column, row) of that grid at 1:1 into `buffer` (tileWidth x tileHeight pixels are enough)
// and writes the block's size (at most the tile size, in whole cells) to *width and *height. 0; -1
// (nothing written) for sizes that are not positive, a tile outside the grid or null arguments; -1 also
// when a layer could not be drawn.
int VLD_ExportToImageBuf(void* handle, unsigned char* buffer, int column, int row, int* width, int* height,
                         int tileWidth, int tileHeight);
// Exports the whole painted area into a square buffer of N x N pixels (N = *width = *height, a multiple of
// the square canvas size): at 1:1 when it fits, else reduced with its longer side filling N. Writes the
// exported size back. A size that is not such a multiple aborts (a programming error). 0; -1 (nothing
// written) for sizes that are not positive, a canvas that is not square or null arguments; -1 also when
// a layer could not be drawn.
int VLD_ExportAllToImageBuf(void* handle, unsigned char* buffer, int* width, int* height);

// Filters of a layer (GPU image filters by catalogue name, drawn in list order). Filter indices count
// from 0; parameter indices are those of the catalogue (without the hidden "opacity"). Adding, removing
// and a saved parameter change are logged, once each; a parameter preview (save false) is shown only.
// A call that is refused changes nothing, logs nothing and keeps an undo or redo state.

// The layer's filter count; -1 for no such layer.
int VLD_Layer_GetImageFiltersCount(void* handle, int layerID);
// Appends the filter named `name`. 0; -1 for no such layer or a name not in the catalogue.
int VLD_Layer_AddImageFilter(void* handle, int layerID, const char* name);
// Removes filter `index`. 0; -1 for no such layer or an index out of range.
int VLD_Layer_RemoveImageFilter(void* handle, int layerID, int index);
// Copies the filter's name with its terminating zero into `buffer` when not null (an empty name for no
// such layer or an index out of range). 0; -1 for a handle without a document.
int VLD_Layer_GetFilterName(void* handle, int layerID, int index, char* buffer);
// Parameter `param` of filter `index` becomes `value`; with `save` the change is logged. 0; -1 for no
// such layer or an index out of range.
int VLD_Layer_SetFilterParam(void* handle, int layerID, int index, int param, VARIABLE_VALUE value,
                             bool save);
// The parameter's value; for no such layer (or no document) a value whose nValue is -1; for an index out
// of range 512 zero bytes.
VARIABLE_VALUE VLD_Layer_GetFilterParam(void* handle, int layerID, int index, int param);

} // extern "C"
