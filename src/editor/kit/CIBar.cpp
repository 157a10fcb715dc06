// Property bar base.
#include "CIBar.h"

#include "platform/scene/CCSprite.h"

using namespace cocos2d;

CIBar::CIBar() {
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    setTouchPriority(-1);
}

CIBar::~CIBar() { removeAllChildren(); }

// A bar 10 points high or lower gets a separator scaled to nothing or mirrored; the background still
// covers it. A missing picture is left out.
void CIBar::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    const float w = size.width, h = size.height;
    if (CCSprite* background = CCSprite::create("property_bg.png")) {
        const CCSize own = background->getContentSize();
        background->setScaleX(own.width > 0 ? w / own.width : 0.0f);
        background->setScaleY(own.height > 0 ? (h + 3) / own.height : 0.0f);
        background->setPosition(CCPoint(w / 2, h / 2));
        addChild(background, 0);
    }
    if (CCSprite* separator = CCSprite::create("property_separator.png")) {
        const float own = separator->getContentSize().height;
        separator->setScaleY(own > 0 ? (h - 10) / own : 0.0f);
        separator->setPosition(CCPoint(kFirstSeparatorX, h / 2 + 3));
        addChild(separator, 0);
    }
}

bool CIBar::ccTouchBegan(CCTouch* touch, CCEvent*) { return containsTouchLocation(touch); }

CCRect CIBar::rect() const { return CCRect(0, 0, getContentSize().width, getContentSize().height); }

bool CIBar::containsTouchLocation(CCTouch* touch) const {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}
