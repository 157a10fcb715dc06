// What the editor's panels and bars ask of the canvas view. A panel is handed the services, never the
// canvas view itself: the canvas view (in the shell) implements them, and the panels' tests hand in a
// recording fake. Each group below belongs to the panels named in its heading.
// Thread: main only.
#pragma once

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
    // (none: they set the canvas's brush and its values through BrushDelegate, which the canvas view also
    // implements)

    // ---- text bar, text advanced features panel and text path panel ----

    // ---- image filter bar and filter list ----

    // ---- playback ----

protected:
    ~CanvasServices() = default;
};
