// Reorderable rows.
#include "CITableViewCell.h"

#include "DragArea.h"
#include "kit_pictures.h"

using namespace cocos2d;

// The grip was made with new; its parent link is cut before that one reference is released.
CITableViewCell::~CITableViewCell() {
    if (!m_pDragArea) return;
    m_pDragArea->removeFromParentAndCleanup(true);
    m_pDragArea->release();
}

// No init call is made; the cell is handed out autoreleased.
CITableViewCell* CITableViewCell::create() {
    auto* cell = new CITableViewCell;
    cell->autorelease();
    return cell;
}

// Repeated calls with the same value change nothing; disabling frees the grip.
void CITableViewCell::setCellDragEnabled(bool on) {
    m_bDragEnabled = on;
    if (on && !m_pDragArea) {
        m_pDragArea = new DragArea;
        addChild(m_pDragArea, 1);
    } else if (!on && m_pDragArea) {
        removeChild(m_pDragArea, true);
        m_pDragArea->release();
        m_pDragArea = nullptr;
    }
}

bool CITableViewCell::cellBeDraged(CCTouch* touch) const {
    return m_bDragEnabled && m_pDragArea && m_pDragArea->containsTouchLocation(touch);
}

// The grip is laid out only if it already exists, so enable dragging before sizing. Example: width
// 320 gives a 15 x 15 grip centred at x 303.
void CITableViewCell::setContentSize(const CCSize& size) {
    CCTableViewCell::setContentSize(size);
    if (m_bDragEnabled && m_pDragArea) {
        m_pDragArea->setAnchorPoint(CCPoint(0.5f, 0.5f));
        m_pDragArea->setPosition(CCPoint(size.width - 17, size.height / 2));
        m_pDragArea->setContentSize(CCSize(15, 15));
    }
    m_pBackground = SpriteFittedTo("layer_cell_normal.png", size);
    if (m_pBackground) addChild(m_pBackground, 0);
}

// The background at z 0 is swapped for the selected or normal picture and stays under the grip at
// z 1.
void CITableViewCell::setHighlight(bool on) {
    if (m_pDragArea) m_pDragArea->setHighlight(on);
    if (m_pBackground) removeChild(m_pBackground, true);
    m_pBackground =
        SpriteFittedTo(on ? "layer_cell_selected.png" : "layer_cell_normal.png", getContentSize());
    if (m_pBackground) addChild(m_pBackground, 0);
}
