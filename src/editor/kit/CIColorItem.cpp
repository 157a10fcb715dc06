// Custom colour slots.
#include "CIColorItem.h"

#include "colour_notifications.h"

#include "platform/scene/CCLayerColor.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"

using namespace cocos2d;

namespace {

// Black marks the active item and grey the others; the grey is also the colour the frame is
// created with, so a new item's frame already shows it inactive.
constexpr ccColor3B kActiveFrame{0, 0, 0};
constexpr ccColor3B kInactiveFrame{192, 192, 192};

} // namespace

CIColorItem::CIColorItem() {
    setTouchEnabled(true);
    setTouchMode(kCCTouchesOneByOne);
    // Priority -10 puts the item's touch handling ahead of handlers with higher numbers, such as
    // the property bars at -1.
    setTouchPriority(-10);
}

CIColorItem* CIColorItem::create() {
    auto* item = new CIColorItem;
    item->autorelease();
    return item;
}

// The frame and swatch made by the first layout show what was set before it.
void CIColorItem::setContentSize(const CCSize& size) {
    CCLayer::setContentSize(size);
    // The children are made only once; later layouts just resize and place them, so laying an item
    // out again never stacks extra children.
    if (!m_bMade) {
        m_bMade = true;
        m_pFrame = CCLayerColor::create(ccc4(192, 192, 192, 255), size.width, size.height);
        addChild(m_pFrame, 0);
        showFrame();
        // A missing picture leaves m_pSwatch null, and every later use of it checks for that.
        if ((m_pSwatch = CCSprite::create("coloritem.png"))) addChild(m_pSwatch, 1);
        showSwatch();
    }
    m_pFrame->setPosition(CCPointZero);
    m_pFrame->changeWidthAndHeight(size.width, size.height);
    if (m_pSwatch) {
        const float pictureWidth = m_pSwatch->getContentSize().width;
        // The picture is scaled uniformly by width only: a 30-point-wide item with a 56-point-wide
        // picture gets (30 - 2) / 56 = 0.5.
        m_pSwatch->setScale(pictureWidth > 0 ? (size.width - 2) / pictureWidth : 0.0f);
        m_pSwatch->setPosition(CCPoint(size.width / 2, size.height / 2));
    }
}

void CIColorItem::setColorItemActive(bool active) {
    m_bActive = active;
    showFrame();
}

void CIColorItem::setColorItemRGB(int r, int g, int b) {
    // An inactive item drops the values without storing them, so callers activate an item before
    // setting its colour.
    if (!m_bActive) return;
    m_nRed = r;
    m_nGreen = g;
    m_nBlue = b;
    showSwatch();
}

void CIColorItem::getColorItemRGB(int& r, int& g, int& b) const {
    r = m_nRed;
    g = m_nGreen;
    b = m_nBlue;
}

void CIColorItem::showFrame() {
    if (m_pFrame) m_pFrame->setColor(m_bActive ? kActiveFrame : kInactiveFrame);
}

void CIColorItem::showSwatch() {
    // The casts keep only each value's low byte: a stored 256 shows as 0 while the int itself
    // stays 256.
    if (m_pSwatch)
        m_pSwatch->setColor(ccc3(static_cast<unsigned char>(m_nRed), static_cast<unsigned char>(m_nGreen),
                                 static_cast<unsigned char>(m_nBlue)));
}

CCRect CIColorItem::rect() const {
    const CCSize& size = getContentSize();
    return CCRect(0, 0, size.width, size.height);
}

bool CIColorItem::containsTouchLocation(CCTouch* touch) const {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}

bool CIColorItem::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!containsTouchLocation(touch)) return false;
    // The item only announces the touch, with itself as the object; it does not activate itself,
    // which is left to an observer calling setColorItemActive. Returning true claims and swallows
    // the touch.
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationColorItemActive, this);
    return true;
}
