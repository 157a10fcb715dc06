// Layers and their touch registration.
#include "CCLayer.h"

#include "CCDirector.h"
#include "CCTouchDispatcher.h"

namespace cocos2d {

CCLayer::CCLayer() {
    // With the anchor at the centre but ignored for position, the position names the bottom-left
    // corner, while rotation and scale still pivot on the centre.
    m_bIgnoreAnchorPointForPosition = true;
    m_obAnchorPoint = CCPoint(0.5f, 0.5f);
}

CCLayer* CCLayer::create() {
    auto* layer = new CCLayer;
    layer->init();
    layer->autorelease();
    return layer;
}

bool CCLayer::init() {
    setContentSize(CCDirector::sharedDirector()->getWinSize());
    return true;
}

void CCLayer::registerWithTouchDispatcher() {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    // All-at-once uses a standard delegate; one-by-one uses a targeted delegate that swallows the
    // touches it claims.
    if (m_eTouchMode == kCCTouchesAllAtOnce)
        dispatcher->addStandardDelegate(this, m_nTouchPriority);
    else
        dispatcher->addTargetedDelegate(this, m_nTouchPriority, true);
}

void CCLayer::setTouchEnabled(bool enabled) {
    if (m_bTouchEnabled == enabled) return;
    m_bTouchEnabled = enabled;
    // While not running, only the flag changes; onEnter registers later and onExit removes the
    // registration.
    if (!m_bRunning) return;
    if (enabled)
        registerWithTouchDispatcher();
    else
        CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
}

void CCLayer::setTouchMode(ccTouchesMode mode) {
    if (m_eTouchMode == mode) return;
    m_eTouchMode = mode;
    // Registers again so the dispatcher sees the new mode.
    reregister();
}

void CCLayer::setTouchPriority(int priority) {
    if (m_nTouchPriority == priority) return;
    m_nTouchPriority = priority;
    reregister();
}

void CCLayer::reregister() {
    // Removing first means the dispatcher holds a single entry carrying the new mode and priority.
    if (!m_bTouchEnabled || !m_bRunning) return;
    CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    registerWithTouchDispatcher();
}

// The layer registers before its children enter, so children come first among equal priorities.
void CCLayer::onEnter() {
    if (m_bTouchEnabled) registerWithTouchDispatcher();
    CCNode::onEnter();
}

void CCLayer::onExit() {
    // Unregisters before the children exit, mirroring onEnter.
    if (m_bTouchEnabled) CCDirector::sharedDirector()->getTouchDispatcher()->removeDelegate(this);
    CCNode::onExit();
}

} // namespace cocos2d
