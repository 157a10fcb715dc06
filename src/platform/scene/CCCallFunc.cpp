// Call actions.
#include "CCCallFunc.h"

namespace cocos2d {

CCCallFunc::~CCCallFunc() { CC_SAFE_RELEASE(m_pSelectorTarget); }

void CCCallFunc::setSelectorTarget(CCObject* target) {
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = target;
}

CCCallFunc* CCCallFunc::create(CCObject* target, SEL_CallFunc selector) {
    auto* action = new CCCallFunc;
    action->setSelectorTarget(target);
    action->m_pCallFunc = selector;
    action->autorelease();
    return action;
}

void CCCallFunc::update(float time) {
    (void)time;
    if (m_pSelectorTarget && m_pCallFunc) (m_pSelectorTarget->*m_pCallFunc)();
}

CCCallFuncN* CCCallFuncN::create(CCObject* target, SEL_CallFuncN selector) {
    auto* action = new CCCallFuncN;
    action->setSelectorTarget(target);
    action->m_pCallFuncN = selector;
    action->autorelease();
    return action;
}

void CCCallFuncN::update(float time) {
    (void)time;
    if (m_pSelectorTarget && m_pCallFuncN) (m_pSelectorTarget->*m_pCallFuncN)(m_pTarget);
}

} // namespace cocos2d
