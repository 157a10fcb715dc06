// What the editor's panels and bars ask of the canvas view. A panel is handed the services, never the
// canvas view itself: the canvas view (in the shell) implements them, and the panels' tests hand in a
// recording fake. Each group below belongs to the panels named in its heading.
// Thread: main only.
#pragma once

#include "paintdoc/vld.h"

#include <string>

namespace cocos2d {
class CCString;
}

class CITableViewDataSource;
class CITableViewDelegate;

// The background name of no background, for setBackgroundImage and the layer panel's background row.
inline constexpr const char* kNoBackground = "null";

class CanvasServices {
public:
    // ---- layer position bar ----
    // A touch on the canvas picks the layer under it while on.
    virtual void LayerPos_EnableAutoSlectLayer(bool enable) = 0;
    // The active layer's opacity, 0 to 255; `commit` ends a change (without: a preview).
    virtual void LayerPos_SetAlpha(int alpha, bool commit) = 0;
    // The active layer's opacity, or a negative value when there is none.
    virtual int LayerPos_GetAlpha() = 0;

    // ---- transform bar ----
    // Shows or hides the transform controller; posts "notificationSetTransformBar".
    virtual void Transform_EnableShowController(bool show) = 0;
    // Rotates the active layer by `degrees` about the controller's centre (without commit: a preview).
    virtual void Transform_Rotate(float degrees, bool commit) = 0;
    // Bakes the transform previewed into the active layer.
    virtual void Transform_Apply() = 0;

    // ---- layer panel ----
    // The layer list's rows (one per layer, the top layer first, each with its thumbnail or text icon and
    // its eye button) and what touching a row, its eye or dragging its grip does to the document.
    virtual CITableViewDataSource* layerListDataSource() = 0;
    virtual CITableViewDelegate* layerListDelegate() = 0;
    // Adds a paint layer above the active one and makes it active.
    virtual void addLayer() = 0;
    // Deletes the active layer, unless it is the only one.
    virtual void deleteLayer() = 0;
    virtual int getLayerCount() = 0;

    // ---- background panel ----
    // The canvas background becomes the picture `name` (a resource name when `fromResources`, else a
    // file path; "null" for none), tiled or once; the layer panel hears of it.
    virtual void setBackgroundImage(const char* name, bool fromResources, bool tiled) = 0;
    // The background picture's scale (1 = one picture pixel per canvas pixel); without `commit` a preview.
    virtual void setBackgroundRatio(float ratio, bool commit) = 0;
    virtual float getBackgroundRatio() = 0;

    // ---- brush and eraser bars ----
    // (none: they set the canvas's brush and its values through BrushDelegate, which the canvas view also
    // implements)

    // ---- text bar, text advanced features panel and text path panel ----
    // The visible canvas rectangle (canvas px: origin, width, height); the engine's result.
    virtual int getPos(int* x, int* y, int* w, int* h) = 0;
    // The whole text typed so far: with the canvas caret shown a new text layer at the caret, else the
    // active text layer's text.
    virtual void setLayerText(cocos2d::CCString* text) = 0;
    // The active text layer's whole format; `commit` records an undoable change (without: a preview).
    virtual void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit) = 0;
    // The format of a text layer (-1: the active one).
    virtual DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int layer) = 0;
    // The text box lost the keyboard: the caret goes and the active text layer's values are posted again.
    virtual void editBoxLostFocus() = 0;

    // ---- image filter bar and filter list ----
    // Posts the active layer's last filter with its values ("notificationSetImageFilterBar"), or "index"
    // -1 when the layer has none; that filter becomes the one layerSetFilterParam changes.
    virtual void refreshImageFiltersBar() = 0;
    // "Null" removes the active layer's last filter, a name the layer has selects that filter, any other
    // catalogue name replaces the last one; the values to show are posted as refreshImageFiltersBar does.
    virtual void layerChangeFilter(std::string name) = 0;
    // Parameter `param` of the current filter becomes `value` (a float in fValue, a colour 0x00BBGGRR in
    // uColor); `commit` records one undoable change, without it the change is a preview.
    virtual void layerSetFilterParam(int param, VARIABLE_VALUE value, bool commit) = 0;
    // Posts the values of the active layer's filter `filter`, read as the catalogue's filter `name`.
    virtual void layerGetFilterParam(std::string name, int filter) = 0;

    // ---- playback ----

protected:
    ~CanvasServices() = default;
};
