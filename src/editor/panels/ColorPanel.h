// The colour panel: the current drawing colour and its picker.
// Declared with the operations the root layer calls; the panel itself comes with the painting editor's
// panels, and until then the root layer holds no such object (its pointer stays null).
#pragma once

#include "editor/kit/CIPanel.h"

class ColorPanel : public CIPanel {
public:
    // The current colour, each channel 0 to 255.
    virtual void getRGBColor(int& r, int& g, int& b) = 0;
    // Makes (r, g, b) the current colour.
    virtual void setRGBColor(int r, int g, int b) = 0;
};
