// A row of the reorderable table: a background that can be highlighted and, when dragging is switched on,
// a grip near the right end by which the row is dragged.
//
// The grip is laid out by the row's setContentSize: one made after it catches nothing until the next.
// Ownership: the row holds one reference to its grip (also its child). Thread: main only.
#pragma once

#include "platform/scene/CCTableViewCell.h"

namespace cocos2d {
class CCSprite;
class CCTouch;
} // namespace cocos2d

class DragArea;

class CITableViewCell : public cocos2d::extension::CCTableViewCell {
public:
    ~CITableViewCell() override;
    // Autoreleased.
    static CITableViewCell* create();

    // Makes (z 1) or removes the grip.
    void setCellDragEnabled(bool on);
    // Whether the touch lies on the grip of a row whose dragging is on.
    bool cellBeDraged(cocos2d::CCTouch* touch) const;
    // The row layout: the grip (15 x 15 centred 17 points from the right end) and a new background.
    void setContentSize(const cocos2d::CCSize& size) override;
    // Highlights the grip, then replaces the background by the selected or the plain one.
    void setHighlight(bool on);

    DragArea* getDragArea() const { return m_pDragArea; }
    cocos2d::CCSprite* getBackground() const { return m_pBackground; }

private:
    bool m_bDragEnabled = false;
    DragArea* m_pDragArea = nullptr;
    cocos2d::CCSprite* m_pBackground = nullptr; // a child
};
