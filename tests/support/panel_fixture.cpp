// The editor's widget fixture (see panel_fixture.h).
#include "panel_fixture.h"

#include "support/gl_environment.h"

#include "editor/kit/BrushConfig.h"
#include "platform/scene/CCScene.h"

#include <cstdio>

using namespace cocos2d;

namespace test_support {

namespace {

// Registers the headless GL context during static initialisation, before any test runs, so the
// widgets always have a context to draw in.
const bool g_gl = RegisterHeadlessGL();

// Formats a rectangle with %g, so (10, 20.5, 30, 40) gives "10,20.5 30x40"; the log and ToolTips
// share this form.
std::string Rect(float x, float y, float w, float h) {
    char text[96];
    std::snprintf(text, sizeof text, "%g,%g %gx%g", x, y, w, h);
    return text;
}

} // namespace

void PanelFixture::SetUp() {
    m_harness = std::make_unique<SceneHarness>(kWidth, kHeight);
    scene = m_harness->scene();
    root = CCLayer::create();
    scene->addChild(root);
    // Only these three host functions reach the log; calls to any other function are still kept by
    // the bridge but not logged here.
    bridge.onCall = [this](const BridgeCall& call) {
        const std::string rect = Rect(call.x, call.y, call.width, call.height);
        if (call.function == "refreshToolTipArea")
            log.push_back("tip " + std::to_string(call.number) + (call.enable ? " on " : " off ") + rect);
        else if (call.function == "addMouseTrackingArea")
            log.push_back("area " + call.text + " " + rect);
        else if (call.function == "removeMouseTrackingArea")
            log.push_back("area " + call.text + " removed");
    };
}

void PanelFixture::TearDown() {
    // Drops the callback before the harness goes, so calls made while the scene is torn down
    // cannot add to the log.
    bridge.onCall = nullptr;
    m_harness.reset();
    scene = nullptr;
    root = nullptr;
    BrushConfig::purgeSharedBrushConfig();
}

std::vector<std::string> PanelFixture::Entries(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& entry : log)
        if (entry.rfind(prefix, 0) == 0) found.push_back(entry);
    return found;
}

std::vector<std::string> PanelFixture::ToolTips() const {
    std::vector<std::string> tips;
    for (const BridgeCall& tip : bridge.callsTo("refreshToolTipArea"))
        tips.push_back(tip.text + (tip.enable ? " on " : " off ") +
                       Rect(tip.x, tip.y, tip.width, tip.height));
    return tips;
}

} // namespace test_support
