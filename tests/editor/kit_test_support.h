// What the widget kit's tests share: a running scene 400 x 300 points big with touches from an engine GL
// view, and one log of what reached the platform side (tracking areas through the platform notification
// centre, tooltips through the application delegate) and the panels' delegates.
#pragma once

#include "editor/kit/CIPanelDelegate.h"
#include "platform/scene/scene_graph.h"
#include "platform/ui/notification_center.h"
#include "shell/AppControllerBridge.h"
#include "shell/bridge.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kit_test {

// Tooltip rectangles as the delegate receives them: "tip <key> <on|off> x,y wxh".
class ToolTipRecorder : public AppControllerBridge {
public:
    explicit ToolTipRecorder(std::vector<std::string>* log) : m_log(log) {}
    void refrsheToolTipAreaImp(const cocos2d::CCRect& rect, const std::string&, int key,
                               bool enable) override;

private:
    std::vector<std::string>* m_log;
};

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
    std::vector<std::string> log;
    ToolTipRecorder tips{&log};
    PanelDelegateRecorder delegate{&log};
};

} // namespace kit_test
