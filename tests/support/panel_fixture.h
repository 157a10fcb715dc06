// The fixture of the painting editor's widget tests: the scene harness (a running scene 400 x 300 points
// big, touches through the real dispatcher) with a root layer for the widgets, the bridge recorder in place
// of the editor's host functions, and a recorder of a panel's delegate, the two writing one log in the
// order things happened. The widgets draw in the test program's headless GL context.
#pragma once

#include "support/bridge_recorder.h"
#include "support/scene_harness.h"

#include "editor/kit/CIPanelDelegate.h"
#include "platform/scene/CCLayer.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace test_support {

// A panel's delegate that logs "delegate close", "delegate minimize", "delegate resize", "delegate done".
class PanelDelegateRecorder : public CIPanelDelegate {
public:
    explicit PanelDelegateRecorder(std::vector<std::string>* log) : m_log(log) {}
    void closePanel(cocos2d::CCNode*) override { m_log->push_back("delegate close"); }
    void minimizePanel(cocos2d::CCNode*) override { m_log->push_back("delegate minimize"); }
    void resizePanel(cocos2d::CCNode*) override { m_log->push_back("delegate resize"); }
    void donePanel(cocos2d::CCNode*) override { m_log->push_back("delegate done"); }

private:
    std::vector<std::string>* m_log;
};

class PanelFixture : public ::testing::Test {
protected:
    static constexpr float kWidth = 400, kHeight = 300;

    void SetUp() override;
    void TearDown() override;

    // Touches at design points (y up), one finger per id.
    void Press(int id, float x, float y) { m_harness->touches().began(cocos2d::CCPoint(x, y), id); }
    void Drag(int id, float x, float y) { m_harness->touches().moved(cocos2d::CCPoint(x, y), id); }
    void Release(int id, float x, float y) { m_harness->touches().ended(cocos2d::CCPoint(x, y), id); }
    void Cancel(int id, float x, float y) { m_harness->touches().cancelled(cocos2d::CCPoint(x, y), id); }
    // The log entries that start with `prefix`.
    std::vector<std::string> Entries(const std::string& prefix) const;
    // The tooltips registered and withdrawn through the bridge, in order, as "<text> on|off x,y wxh".
    std::vector<std::string> ToolTips() const;

    cocos2d::CCScene* scene = nullptr;
    cocos2d::CCLayer* root = nullptr; // the widgets' parent layer
    // Tooltips as "tip <key> <on|off> x,y wxh", tracking areas as "area <name> x,y wxh" and
    // "area <name> removed", and the delegate's calls, in order.
    std::vector<std::string> log;
    BridgeRecorder bridge;
    PanelDelegateRecorder delegate{&log};

private:
    std::unique_ptr<SceneHarness> m_harness;
};

} // namespace test_support
