// Calls a selector of a target once, at once: CCCallFunc without argument, CCCallFuncN with the node the
// action runs on. The target is retained until the action goes.
#pragma once

#include "CCAction.h"

namespace cocos2d {

class CCCallFunc : public CCActionInstant {
public:
    ~CCCallFunc() override;
    // Autoreleased.
    static CCCallFunc* create(CCObject* target, SEL_CallFunc selector);
    void update(float time) override;

protected:
    void setSelectorTarget(CCObject* target);

    CCObject* m_pSelectorTarget = nullptr;

private:
    SEL_CallFunc m_pCallFunc = nullptr;
};

class CCCallFuncN : public CCCallFunc {
public:
    // Autoreleased.
    static CCCallFuncN* create(CCObject* target, SEL_CallFuncN selector);
    void update(float time) override;

private:
    SEL_CallFuncN m_pCallFuncN = nullptr;
};

} // namespace cocos2d
