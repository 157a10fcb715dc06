// Call actions.
#include "CCCallFunc.h"

namespace cocos2d {

CCCallFunc::~CCCallFunc() { CC_SAFE_RELEASE(m_pSelectorTarget); }

void CCCallFunc::setCall(CCObject* target, std::function<void(CCObject*, CCNode*)> call) {
    // The new target is retained before the old one is released, so passing the same object again
    // cannot drop its count to zero on the way.
    CC_SAFE_RETAIN(target);
    CC_SAFE_RELEASE(m_pSelectorTarget);
    m_pSelectorTarget = target;
    m_call = std::move(call);
}

CCCallFunc* CCCallFunc::create(CCObject* target, SEL_CallFunc selector) {
    auto* action = new CCCallFunc;
    // A null selector sets no call, so update does nothing. With a null target, m_pSelectorTarget
    // stays null and update likewise does nothing.
    if (selector) action->setCall(target, [selector](CCObject* object, CCNode*) { (object->*selector)(); });
    action->autorelease();
    return action;
}

void CCCallFunc::update(float time) {
    (void)time;
    // The second argument is the node the action runs on, which CCCallFuncN passes to its
    // selector.
    if (m_pSelectorTarget && m_call) m_call(m_pSelectorTarget, m_pTarget);
}

CCCallFuncN* CCCallFuncN::create(CCObject* target, SEL_CallFuncN selector) {
    auto* action = new CCCallFuncN;
    if (selector)
        action->setCall(target, [selector](CCObject* object, CCNode* node) { (object->*selector)(node); });
    action->autorelease();
    return action;
}

} // namespace cocos2d
