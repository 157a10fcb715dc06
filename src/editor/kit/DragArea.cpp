// Row grips.
#include "DragArea.h"

#include "kit_pictures.h"

using namespace cocos2d;

void DragArea::setContentSize(const CCSize& size) {
    CCNode::setContentSize(size);
    showPicture("layer_cell_move_normal.png");
}

void DragArea::setHighlight(bool on) {
    // The old picture is removed with cleanup, and the pointer is cleared so that a failed load
    // leaves none behind.
    if (m_pSprite) removeChild(m_pSprite, true);
    m_pSprite = nullptr;
    showPicture(on ? "layer_cell_move_selected.png" : "layer_cell_move_normal.png");
}

void DragArea::showPicture(const char* file) {
    m_pSprite = SpriteFittedTo(file, getContentSize());
    if (m_pSprite) addChild(m_pSprite, 0);
}

CCRect DragArea::rect() const { return CCRect(0, 0, getContentSize().width, getContentSize().height); }

bool DragArea::containsTouchLocation(CCTouch* touch) const {
    // The touch is converted into the grip's own space, the same space as rect(), whose origin is
    // the grip's bottom-left corner.
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}
