// The recording fake of the canvas services: every call is logged as "<name> <arguments>" in the order
// made, and what a service returns is a scripted answer the test sets beforehand.
#pragma once

#include "editor/panels/CanvasServices.h"
#include "platform/scene/CCString.h"

#include <sstream>
#include <string>
#include <vector>

namespace test_support {

class CanvasServicesFake : public CanvasServices {
public:
    std::vector<std::string> calls;

    // ---- layer position bar ----
    int layerAlpha = 255; // LayerPos_GetAlpha's answer
    void LayerPos_EnableAutoSlectLayer(bool enable) override {
        record("LayerPos_EnableAutoSlectLayer", enable);
    }
    void LayerPos_SetAlpha(int alpha, bool commit) override { record("LayerPos_SetAlpha", alpha, commit); }
    int LayerPos_GetAlpha() override {
        record("LayerPos_GetAlpha");
        return layerAlpha;
    }

    // ---- transform bar ----
    void Transform_EnableShowController(bool show) override {
        record("Transform_EnableShowController", show);
    }
    void Transform_Rotate(float degrees, bool commit) override {
        record("Transform_Rotate", degrees, commit);
    }
    void Transform_Apply() override { record("Transform_Apply"); }

    // ---- layer panel ----

    // ---- background panel ----

    // ---- brush and eraser bars ----

    // ---- text bar, text advanced features panel and text path panel ----
    VL_RECT viewPos{-1024, -1024, 2048, 2048}; // getPos's answer
    // The active text layer's record, which getLayerTextDrawingFormat answers and each write replaces
    // (a new text layer's values to start with).
    DRAWING_TEXT_FORMAT textFormat{0xff208060u, 0xff208060u, 0, 1.0f, 0,    100,  50, 100, 700,  100,
                                   800,         100,         0, 0,    1.0f, 2.0f, 0,  400, 1.0f, 0};
    std::vector<DRAWING_TEXT_FORMAT> writtenFormats; // every record written, in order
    int getPos(int* x, int* y, int* w, int* h) override {
        record("getPos");
        *x = viewPos.x;
        *y = viewPos.y;
        *w = viewPos.width;
        *h = viewPos.height;
        return 0;
    }
    void setLayerText(cocos2d::CCString* text) override {
        record("setLayerText", text ? std::string(text->getCString()) : std::string("(null)"));
    }
    void setLayerTextDrawingFormat(DRAWING_TEXT_FORMAT* format, bool commit) override {
        record("setLayerTextDrawingFormat", commit);
        textFormat = *format;
        writtenFormats.push_back(*format);
    }
    DRAWING_TEXT_FORMAT getLayerTextDrawingFormat(int layer) override {
        record("getLayerTextDrawingFormat", layer);
        return textFormat;
    }
    void editBoxLostFocus() override { record("editBoxLostFocus"); }

    // ---- image filter bar and filter list ----

    // ---- playback ----

protected:
    // Logs the call with its arguments separated by blanks; booleans as true or false.
    template <typename... Args> void record(const char* name, const Args&... args) {
        std::ostringstream line;
        line << std::boolalpha << name;
        ((line << ' ' << args), ...);
        calls.push_back(line.str());
    }
};

} // namespace test_support
