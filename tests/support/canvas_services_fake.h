// The recording fake of the canvas services: every call is logged as "<name> <arguments>" in the order
// made, and what a service returns is a scripted answer the test sets beforehand.
#pragma once

#include "editor/host/editor_notifications.h"
#include "editor/panels/CanvasServices.h"
#include "platform/scene/CCNotificationCenter.h"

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
    // Posts "notificationSetTransformBar", as the canvas view does.
    void Transform_EnableShowController(bool show) override {
        record("Transform_EnableShowController", show);
        cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(
            kNotificationSetTransformBar);
    }
    void Transform_Rotate(float degrees, bool commit) override {
        record("Transform_Rotate", degrees, commit);
    }
    void Transform_Apply() override { record("Transform_Apply"); }

    // ---- layer panel ----

    // ---- background panel ----

    // ---- brush and eraser bars ----

    // ---- text bar, text advanced features panel and text path panel ----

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
