// Tab pages.
#include "CITabLayer.h"

using namespace cocos2d;

// One-by-one mode makes ccTouchBegan decide, for each touch, whether the page claims it.
CITabLayer::CITabLayer() { setTouchMode(kCCTouchesOneByOne); }

CITabLayer::~CITabLayer() = default;

void CITabLayer::setContentSize(const CCSize& size) { CCLayer::setContentSize(size); }

// Touches that begin off the page are declined, so they pass to other nodes.
bool CITabLayer::ccTouchBegan(CCTouch* touch, CCEvent*) { return containsTouchLocation(touch); }

CCRect CITabLayer::rect() const { return CCRect(0, 0, getContentSize().width, getContentSize().height); }

bool CITabLayer::containsTouchLocation(CCTouch* touch) const {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}
