// What the editor's panels and bars ask of the canvas view. A panel is handed the services, never the
// canvas view itself: the canvas view (in the shell) implements them, and the panels' tests hand in a
// recording fake. Each group below belongs to the panels named in its heading.
// Thread: main only.
#pragma once

#include "paintdoc/vld.h"

namespace cocos2d {
class CCString;
}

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

    // ---- background panel ----

    // ---- brush and eraser bars ----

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

    // ---- playback ----

protected:
    ~CanvasServices() = default;
};
