// Table views: rows on demand, recycling, selection by touch.
#include "CCTableView.h"

#include "CCTouch.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace cocos2d::extension {

CCTableView::CCTableView() = default;

// Each row on either list holds one reference, so both lists are released.
CCTableView::~CCTableView() {
    for (CCTableViewCell* cell : m_cellsUsed) cell->release();
    for (CCTableViewCell* cell : m_cellsFreed) cell->release();
}

// The data source is set before positions and size are computed, because both ask it for the row
// count.
CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, const CCSize& size, CCNode* container) {
    auto* table = new CCTableView;
    table->initWithViewSize(size, container);
    table->autorelease();
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(const CCSize& size, CCNode* container) {
    CCScrollView::initWithViewSize(size, container);
    // The table is its own scroll delegate, so every scroll reaches scrollViewDidScroll, which
    // then forwards to the table delegate.
    CCScrollView::setDelegate(this);
    setDirection(kCCScrollViewDirectionVertical);
    return true;
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder order) {
    if (m_eVordering == order) return;
    m_eVordering = order;
    // Rows are rebuilt only when some are shown, since their positions depend on the order.
    if (!m_cellsUsed.empty()) reloadData();
}

unsigned CCTableView::cellCount() const {
    return m_pDataSource ? m_pDataSource->numberOfCellsInTableView(const_cast<CCTableView*>(this)) : 0;
}

void CCTableView::reloadData() {
    // A copy is needed because recycleCell erases from m_cellsUsed.
    const std::vector<CCTableViewCell*> used = m_cellsUsed;
    for (CCTableViewCell* cell : used) recycleCell(cell);
    _updateCellPositions();
    _updateContentSize();
    // Shows the rows that are now in view.
    if (cellCount() > 0) scrollViewDidScroll(this);
}

void CCTableView::updateCellAtIndex(unsigned idx) {
    if (idx >= cellCount()) return;
    // The shown row is recycled first, so the data source may get it back from dequeueCell.
    if (CCTableViewCell* cell = cellAtIndex(idx)) recycleCell(cell);
    showCell(idx);
}

CCTableViewCell* CCTableView::cellAtIndex(unsigned idx) const {
    for (CCTableViewCell* cell : m_cellsUsed)
        if (cell->getIdx() == static_cast<int>(idx)) return cell;
    return nullptr;
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_cellsFreed.empty()) return nullptr;
    // The oldest queued row is handed out first.
    CCTableViewCell* cell = m_cellsFreed.front();
    m_cellsFreed.erase(m_cellsFreed.begin());
    cell->autorelease(); // the queue's reference goes to the pool
    return cell;
}

void CCTableView::_updateCellPositions() {
    const unsigned count = cellCount();
    // Prefix sums: heights 40 and 60 give {0, 40, 100}.
    m_vCellsPositions.assign(count + 1, 0.0f);
    const bool vertical = getDirection() != kCCScrollViewDirectionHorizontal;
    for (unsigned i = 0; i < count; ++i) {
        const CCSize size = m_pDataSource->tableCellSizeForIndex(this, i);
        m_vCellsPositions[i + 1] = m_vCellsPositions[i] + (vertical ? size.height : size.width);
    }
}

void CCTableView::_updateContentSize() {
    const float total = m_vCellsPositions.empty() ? 0.0f : m_vCellsPositions.back();
    const bool vertical = getDirection() != kCCScrollViewDirectionHorizontal;
    const CCSize view = getViewSize();
    setContentSize(vertical ? CCSize(view.width, total) : CCSize(total, view.height));
    // The offset is set only the first time, so later reloads keep the scroll position.
    if (!m_bContentPlaced) {
        m_bContentPlaced = true;
        setContentOffset(vertical ? CCPoint(0.0f, minContainerOffset().y) : CCPointZero);
    }
}

int CCTableView::_indexFromOffset(CCPoint offset) const {
    // For an empty vector this subtraction wraps, which is why emptiness is tested as well.
    const unsigned count = static_cast<unsigned>(m_vCellsPositions.size()) - 1;
    if (m_vCellsPositions.empty() || count == 0) return CC_INVALID_INDEX;
    const bool vertical = getDirection() != kCCScrollViewDirectionHorizontal;
    float along = vertical ? offset.y : offset.x;
    // Top-down order mirrors the coordinate, so row 0 is measured from the top of the container.
    if (vertical && m_eVordering == kCCTableViewFillTopDown) along = getContentSize().height - along;
    if (along < 0.0f) return 0;
    if (along >= m_vCellsPositions.back()) return CC_INVALID_INDEX;
    // upper_bound puts a boundary in the next row. With {0, 40, 100}, along 40 and along 50 both
    // give row 1.
    const auto next = std::upper_bound(m_vCellsPositions.begin(), m_vCellsPositions.end(), along);
    return static_cast<int>(next - m_vCellsPositions.begin()) - 1;
}

CCPoint CCTableView::_offsetFromIndex(unsigned idx) const {
    if (idx + 1 >= m_vCellsPositions.size()) return CCPointZero;
    if (getDirection() == kCCScrollViewDirectionHorizontal) return CCPoint(rowStart(idx), 0.0f);
    float y = rowStart(idx);
    // In top-down order the row's bottom is the content height minus its end. With {0, 40, 100},
    // row 0 is placed at y 60.
    if (m_eVordering == kCCTableViewFillTopDown) y = getContentSize().height - m_vCellsPositions[idx + 1];
    return CCPoint(0.0f, y);
}

// Shows the rows that intersect the view and recycles the others.
void CCTableView::scrollViewDidScroll(CCScrollView* view) {
    (void)view;
    const unsigned count = cellCount();
    // The method returns when the positions no longer match the count, that is, before
    // _updateCellPositions has run again.
    if (count == 0 || m_vCellsPositions.size() != count + 1) return;
    const bool vertical = getDirection() != kCCScrollViewDirectionHorizontal;
    const CCPoint offset = getContentOffset();
    // Negating the offset gives the visible span in container coordinates.
    float low = vertical ? -offset.y : -offset.x;
    float high = low + (vertical ? getViewSize().height : getViewSize().width);
    if (vertical && m_eVordering == kCCTableViewFillTopDown) {
        const float height = getContentSize().height;
        std::tie(low, high) = std::pair(height - high, height - low);
    }
    const float total = m_vCellsPositions.back();
    // The defaults first = 0 and last = -1 show no row and recycle all of them.
    int first = 0, last = -1;
    if (high > 0.0f && low < total) {
        first = static_cast<int>(std::upper_bound(m_vCellsPositions.begin(), m_vCellsPositions.end(),
                                                  std::max(low, 0.0f)) -
                                 m_vCellsPositions.begin()) -
                1;
        // lower_bound leaves out a row that starts exactly at the view's end. With {0, 40, 100}
        // and a span of 0 to 50 the rows are 0 to 1, and with a span of 0 to 40 only row 0 is
        // shown.
        last = static_cast<int>(std::lower_bound(m_vCellsPositions.begin(), m_vCellsPositions.end(),
                                                 std::min(high, total)) -
                                m_vCellsPositions.begin()) -
               1;
    }
    // Copied because recycleCell erases from the list being walked.
    const std::vector<CCTableViewCell*> used = m_cellsUsed;
    for (CCTableViewCell* cell : used)
        if (cell->getIdx() < first || cell->getIdx() > last) recycleCell(cell);
    for (int idx = first; idx <= last; ++idx)
        if (!cellAtIndex(static_cast<unsigned>(idx))) showCell(static_cast<unsigned>(idx));
    if (m_pTableViewDelegate) m_pTableViewDelegate->scrollViewDidScroll(this);
}

void CCTableView::showCell(unsigned idx) {
    // Often a row from dequeueCell, which is still attached to no container.
    CCTableViewCell* cell = m_pDataSource ? m_pDataSource->tableCellAtIndex(this, idx) : nullptr;
    if (!cell) return;
    cell->setIdx(static_cast<int>(idx));
    cell->setAnchorPoint(CCPointZero);
    cell->setPosition(_offsetFromIndex(idx));
    if (cell->getParent() != m_pContainer) {
        if (cell->getParent()) cell->removeFromParentAndCleanup(false);
        m_pContainer->addChild(cell);
    }
    // If the data source returned a row already shown, it keeps its single reference.
    if (std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell) != m_cellsUsed.end()) return;
    cell->retain();
    // Inserting before the first higher index keeps m_cellsUsed in index order, which is the order
    // the header requires.
    const auto at = std::find_if(m_cellsUsed.begin(), m_cellsUsed.end(),
                                 [&](CCTableViewCell* other) { return other->getIdx() > cell->getIdx(); });
    m_cellsUsed.insert(at, cell);
}

void CCTableView::recycleCell(CCTableViewCell* cell) {
    const auto it = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell);
    if (it == m_cellsUsed.end()) return;
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    // A recycled row can no longer be selected by the pending touch.
    if (cell == m_pTouchedCell) m_pTouchedCell = nullptr;
    const auto still = std::find(m_cellsUsed.begin(), m_cellsUsed.end(), cell); // the delegate may have acted
    if (still == m_cellsUsed.end()) return;
    m_cellsUsed.erase(still);
    // The row's reference moves from the used list to the queue, with no retain or release.
    m_cellsFreed.push_back(cell); // takes over the used list's reference
    cell->reset();
    if (cell->getParent() == m_pContainer) m_pContainer->removeChild(cell, true);
}

bool CCTableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible() || !CCScrollView::ccTouchBegan(touch, event)) return false;
    // The touch is mapped into the container, where the row positions live.
    const int idx = _indexFromOffset(m_pContainer->convertTouchToNodeSpace(touch));
    m_pTouchedCell = idx == CC_INVALID_INDEX ? nullptr : cellAtIndex(static_cast<unsigned>(idx));
    if (m_pTouchedCell && m_pTableViewDelegate)
        m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
    return true;
}

void CCTableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    CCScrollView::ccTouchMoved(touch, event);
    // Once the scroll view reports movement, the row loses its highlight and the touch can no
    // longer select it.
    if (m_pTouchedCell && isTouchMoved()) forgetTouchedCell();
}

void CCTableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) return;
    if (m_pTouchedCell) {
        CCTableViewCell* cell = m_pTouchedCell;
        // The touched row is cleared before the delegate runs, so callbacks that reload or recycle
        // see no pending row.
        m_pTouchedCell = nullptr;
        // Selection happens only when the touch ends inside the view.
        if (m_pTableViewDelegate && getViewRect().containsPoint(touch->getLocation())) {
            m_pTableViewDelegate->tableCellUnhighlight(this, cell);
            m_pTableViewDelegate->tableCellTouched(this, cell);
        }
    }
    CCScrollView::ccTouchEnded(touch, event);
}

void CCTableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (m_pTouchedCell) forgetTouchedCell();
    CCScrollView::ccTouchCancelled(touch, event);
}

void CCTableView::forgetTouchedCell() {
    CCTableViewCell* cell = m_pTouchedCell;
    // Cleared before notifying, for the same reason as in ccTouchEnded.
    m_pTouchedCell = nullptr;
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
}

} // namespace cocos2d::extension
