// The tool panel: one button per tool; pressing a tool's button chooses it.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class ToolPanel : public CIPanel {
public:
    // Each presses the button of its tool.
    virtual void toolSelection() = 0;
    virtual void toolBrush() = 0;
    virtual void toolEraser() = 0;
    virtual void toolText() = 0;
    virtual void toolImage() = 0;
    virtual void toolPlay() = 0;
    virtual void toolPickColor() = 0;
    virtual void toolCanvasZoom() = 0;
};
