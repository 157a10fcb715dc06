// The favourite-brush selector.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class AddBrushPanel : public CIPanel {
public:
    // A new panel with one reference owned by the caller (added to a parent, it is retained there);
    // nullptr while the panel is not part of the program.
    static AddBrushPanel* create();
};
