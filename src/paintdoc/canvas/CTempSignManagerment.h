// CTempSignManagerment: the canvas's holder of temporary on-canvas signs. Only the transform controller
// draws anything: the outline of a layer being moved, scaled or turned, eight handles and a centre
// circle, in the host's drawing space (the space of the view corners given to the display), unchanged
// at any zoom. The grid, reference lines, selection and paths have no drawing.
//
// Handles are numbered around the outline: 2i is corner i, 2i + 1 the middle of the edge from corner i
// to corner (i + 1) mod 4.
//
// Thread: the main (GL) thread.
#pragma once

#include "gpu/CDisplayTexture.h"
#include "vld.h"

class CTempSignManagerment {
public:
    CTempSignManagerment() = default;
    virtual ~CTempSignManagerment() = default;
    CTempSignManagerment(const CTempSignManagerment&) = delete;
    CTempSignManagerment& operator=(const CTempSignManagerment&) = delete;

    // With `show`: the controller is shown through `corners` (four points, in outline order) and `centre`,
    // both copied, with handle `selected` highlighted (-1 none). Without: it is hidden, no handle is
    // highlighted and the pointers are not read (NULL is fine). 0; -1 and nothing changed when showing
    // without points.
    int SetContorllerPoints(bool show, dwpoint* corners, dwpoint* centre, int selected);

    // The controller on the screen when it is shown (the view is not used); the display draws it last in
    // every frame.
    void Show(VL_RECT view);
    // The same whether or not it is shown.
    void ShowTransformControler(VL_RECT view);
    // The controller's outline into `target` when it is shown, its corners taken as canvas pixels and
    // mapped through `view` into the target.
    void Show(CDisplayTexture* target, VL_RECT view);
    void ShowTransformControler(CDisplayTexture* target, VL_RECT view);
    // Signs with no drawing.
    void ShowGrid(CDisplayTexture*, VL_RECT, int, int) {}
    void ShowReferenceLine(CDisplayTexture*, VL_RECT) {}
    void ShowSelection(CDisplayTexture*, VL_RECT) {}
    void ShowPaths(CDisplayTexture*, VL_RECT) {}

    bool m_bShowController = false;
    dwpoint m_ptController[5] = {}; // corners 0 to 3 in outline order, then the centre
    int m_nSelectedHandle = -1;
};
