// The background panel: a grid of background pictures and the background's zoom.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class BackgroundPanel : public CIPanel {
public:
    // Scrolls the grid by the wheel's deltas (points).
    virtual void scrollWheel(float dx, float dy) = 0;
    // The zoom slider's ratio; below 0 it is read from the canvas view.
    virtual void setZoomRatio(float ratio) = 0;
};
