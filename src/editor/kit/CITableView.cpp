// Reordering rows by their grips.
#include "CITableView.h"

#include "CITableViewCell.h"

#include "platform/scene/CCTouch.h"

using namespace cocos2d;
using namespace cocos2d::extension;

// This removes a drag copy that is still in the container when the table goes away.
CITableView::~CITableView() { dropDragCopy(); }

CITableView* CITableView::create(CITableViewDataSource* dataSource, const CCSize& size) {
    return create(dataSource, size, nullptr);
}

// The result of initWithViewSize is not checked. The data source is set before the two updates,
// which read the rows through it.
CITableView* CITableView::create(CITableViewDataSource* dataSource, const CCSize& size, CCNode* container) {
    auto* table = new CITableView;
    table->initWithViewSize(size, container);
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

// The typed pointer is kept for tableCellAtIndex calls made during a drag.
void CITableView::setDataSource(CITableViewDataSource* dataSource) {
    m_pDataSource = dataSource;
    CCTableView::setDataSource(dataSource);
}

void CITableView::setDelegate(CITableViewDelegate* delegate) {
    m_pDelegate = delegate;
    CCTableView::setDelegate(delegate);
}

CCRect CITableView::rect() const { return CCRect(0, 0, getViewSize().width, getViewSize().height); }

bool CITableView::containsTouchLocation(CCTouch* touch) const {
    return rect().containsPoint(convertTouchToNodeSpace(touch));
}

bool CITableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    // An invisible table, or a touch outside the view, is declined before any state changes.
    if (!isVisible() || !containsTouchLocation(touch)) return false;
    m_bDragging = false;
    m_pDragCell = nullptr;
    // The index is computed in container space; CC_INVALID_INDEX means no row lies under the
    // touch.
    const int index = _indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
    if (index != CC_INVALID_INDEX) {
        CCTableViewCell* cell = cellAtIndex(static_cast<unsigned>(index));
        // A row index with no loaded cell declines the touch without consulting the scene table.
        if (!cell) return false;
        // Only the kit's rows have grips; any other row is the scene table's to scroll and select.
        auto* row = dynamic_cast<CITableViewCell*>(cell);
        m_bDragging = row && row->cellBeDraged(touch) && beginDrag(touch, index);
    }
    // A drag claims the touch without calling the base class, so the scene table neither scrolls
    // nor selects for it.
    return m_bDragging || CCTableView::ccTouchBegan(touch, event);
}

// The copy comes from the data source like any row; one that is already shown elsewhere cannot be
// lifted over the rows, and the touch is then the table's as usual.
bool CITableView::beginDrag(CCTouch* touch, int index) {
    CCTableViewCell* copy =
        m_pDataSource ? m_pDataSource->tableCellAtIndex(this, static_cast<unsigned>(index)) : nullptr;
    if (!copy || copy->getParent()) return false;
    copy->setAnchorPoint(CCPointZero);
    // The row's cell was found non-null in ccTouchBegan, so the copy starts exactly over it.
    copy->setPosition(cellAtIndex(static_cast<unsigned>(index))->getPosition());
    // z 1 lifts the copy above the rows, which stay where they are.
    getContainer()->addChild(copy, 1);
    m_pDragCell = copy;
    // Both points start equal, so the first move is measured from the touch-down point.
    m_ptCurrent = m_ptPrevious = convertTouchToNodeSpace(touch);
    m_nSourceIndex = index;
    return true;
}

// Only the vertical change moves the copy: a touch going from y 100 to y 130 raises it by 30.
void CITableView::moveDragCopy(CCTouch* touch) {
    m_ptCurrent = convertTouchToNodeSpace(touch);
    if (m_pDragCell)
        m_pDragCell->setPositionY(m_pDragCell->getPositionY() + (m_ptCurrent.y - m_ptPrevious.y));
    m_ptPrevious = m_ptCurrent;
}

void CITableView::dropDragCopy() {
    if (!m_pDragCell) return;
    getContainer()->removeChild(m_pDragCell, true);
    m_pDragCell = nullptr;
}

void CITableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (!m_bDragging) {
        CCTableView::ccTouchMoved(touch, event);
        return;
    }
    moveDragCopy(touch);
}

void CITableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!m_bDragging) {
        CCTableView::ccTouchEnded(touch, event);
        return;
    }
    moveDragCopy(touch);
    m_nDropIndex = _indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
    // The flag is cleared before the callback, so isDraggingRow is false while the delegate runs.
    m_bDragging = false;
    retain(); // the delegate may let go of the table
    if (m_pDelegate) m_pDelegate->tableCellMoved(m_nSourceIndex, m_nDropIndex);
    // The copy is removed after the callback, which still needs the table's container.
    dropDragCopy();
    release();
}

void CITableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (!m_bDragging) {
        CCTableView::ccTouchCancelled(touch, event);
        return;
    }
    // A cancel drops the copy without telling the delegate.
    m_bDragging = false;
    dropDragCopy();
}
