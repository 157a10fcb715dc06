// What a panel reports to its owner: its close, minimize, resize and done requests. The owner decides
// what each means (hide the panel, reload a list...). Owners never delete through this interface.
#pragma once

namespace cocos2d {
class CCNode;
}

class CIPanelDelegate {
public:
    virtual void closePanel(cocos2d::CCNode* panel) = 0;
    virtual void minimizePanel(cocos2d::CCNode* panel) = 0;
    virtual void resizePanel(cocos2d::CCNode* panel) = 0;
    virtual void donePanel(cocos2d::CCNode* panel) = 0;

protected:
    ~CIPanelDelegate() = default;
};
