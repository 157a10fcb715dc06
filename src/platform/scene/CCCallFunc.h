// Calls a selector of a target once, at once: CCCallFunc without argument, CCCallFuncN with the node the
// action runs on. The target is retained until the action goes.
#pragma once

#include "CCAction.h"

#include <functional>

namespace cocos2d {

class CCCallFunc : public CCActionInstant {
public:
    ~CCCallFunc() override;
    // Autoreleased.
    static CCCallFunc* create(CCObject* target, SEL_CallFunc selector);
    void update(float time) override;

protected:
    // Takes a reference to `target` and calls `call` with it and the action's node on update.
    void setCall(CCObject* target, std::function<void(CCObject*, CCNode*)> call);

private:
    CCObject* m_pSelectorTarget = nullptr;
    std::function<void(CCObject*, CCNode*)> m_call;
};

class CCCallFuncN : public CCCallFunc {
public:
    // Autoreleased.
    static CCCallFuncN* create(CCObject* target, SEL_CallFuncN selector);
};

} // namespace cocos2d
