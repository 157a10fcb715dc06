// What the widget kit's tests share: a running scene 400 x 300 points big with touches from an engine GL
// view, and one log of what reached the program around the kit (tracking areas and tooltips, through the
// bridge functions) and the panels' delegates.
#pragma once

#include "editor/kit/CIPanelDelegate.h"
#include "platform/scene/scene_graph.h"
#include "support/bridge_recorder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit_test {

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

class KitTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Touches at design points (y up).
    void Send(void (cocos2d::CCEGLView::*phase)(int, int[], float[], float[]), int id, float x, float y);
    void Press(int id, float x, float y);
    void Drag(int id, float x, float y);
    void Release(int id, float x, float y);
    void Cancel(int id, float x, float y);
    // The log entries that start with `prefix`.
    std::vector<std::string> Entries(const std::string& prefix) const;

    cocos2d::CCEGLView view;
    cocos2d::CCScene* scene = nullptr;
    cocos2d::CCLayer* root = nullptr; // the panels' parent layer
    // Tooltips as "tip <key> <on|off> x,y wxh", tracking areas as "area <name> x,y wxh" and
    // "area <name> removed", and the delegates' calls, in order.
    std::vector<std::string> log;
    test_support::BridgeRecorder bridge;
    PanelDelegateRecorder delegate{&log};
};

} // namespace kit_test
