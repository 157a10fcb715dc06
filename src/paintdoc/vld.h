// The paint document engine's flat interface (prefix VLD_): the shared records and the functions that
// hosts and the cut-out workspace call. Every function but creation, initialisation, conversions and
// catalogue queries takes the opaque VLD_CONTEXT handle.
#pragma once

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

// One row of the document's layer table. Ordinary layers have ids below 99999; 99999 is the selection layer.
struct dw_layer_info {
    int32_t layerID;
    int32_t layerType; // 0 paint, 1 text, 2 image, 3 selection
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

// ---- GPU image filters: catalogue --------------------------------------------------------------------
