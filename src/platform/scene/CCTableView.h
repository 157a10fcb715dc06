// A table view: a vertical (or horizontal) scroll view of rows that a data source makes on demand. Only
// rows that are in view exist; rows that scroll out go to a queue from which the data source may take
// them again (dequeueCell). A touch that begins and ends on a row without moving selects it
// (tableCellTouched); the row is highlighted while the touch rests on it.
//
// Rows fill the container from the bottom up, or from the top down (setVerticalFillOrder). Mapping a
// point of the container to a row (_indexFromOffset) gives row 0 for points before the first row and -1
// for points past the last row.
//
// Ownership: the table holds one reference to each row it shows and to each queued row; data source and
// delegate are not owned. Thread: main only.
#pragma once

#include "CCScrollView.h"
#include "CCTableViewCell.h"

#include <vector>

namespace cocos2d::extension {

class CCTableView;

class CCTableViewDataSource {
public:
    // The size of one row; by default cellSizeForTable.
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual CCSize cellSizeForTable(CCTableView* table) {
        (void)table;
        return CCSizeZero;
    }
    // The row for `idx`, autoreleased (often a dequeued one).
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned idx) = 0;
    virtual unsigned numberOfCellsInTableView(CCTableView* table) = 0;

protected:
    ~CCTableViewDataSource() = default;
};

class CCTableViewDelegate : public CCScrollViewDelegate {
public:
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) {
        (void)table;
        (void)cell;
    }
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) {
        (void)table;
        (void)cell;
    }

protected:
    ~CCTableViewDelegate() = default;
};

enum CCTableViewVerticalFillOrder {
    kCCTableViewFillTopDown,
    kCCTableViewFillBottomUp,
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    CCTableView();
    ~CCTableView() override;
    // Autoreleased.
    static CCTableView* create(CCTableViewDataSource* dataSource, const CCSize& size,
                               CCNode* container = nullptr);
    bool initWithViewSize(const CCSize& size, CCNode* container = nullptr);

    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDataSource* getDataSource() const { return m_pDataSource; }
    void setDelegate(CCTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }
    CCTableViewDelegate* getDelegate() const { return m_pTableViewDelegate; }
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);
    CCTableViewVerticalFillOrder getVerticalFillOrder() const { return m_eVordering; }

    // Forgets every row and asks the data source again.
    void reloadData();
    // Asks the data source again for row `idx` when it is in view.
    void updateCellAtIndex(unsigned idx);
    // The row shown for `idx`, or nullptr when it is not in view.
    CCTableViewCell* cellAtIndex(unsigned idx) const;
    // A row from the recycling queue (autoreleased), or nullptr.
    CCTableViewCell* dequeueCell();

    // Row positions and the container's size from the data source.
    void _updateCellPositions();
    void _updateContentSize();
    // The row under `offset` (a point of the container): 0 before the first row, -1 past the last.
    int _indexFromOffset(CCPoint offset) const;
    // Where row `idx` lies in the container (its bottom-left corner).
    CCPoint _offsetFromIndex(unsigned idx) const;

    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override { (void)view; }

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

private:
    unsigned cellCount() const;
    // The row's extent along the scrolling direction, counted from the container's fill start.
    float rowStart(unsigned idx) const { return m_vCellsPositions[idx]; }
    void showCell(unsigned idx);
    void recycleCell(CCTableViewCell* cell);
    void forgetTouchedCell();

    CCTableViewDataSource* m_pDataSource = nullptr;
    CCTableViewDelegate* m_pTableViewDelegate = nullptr;
    CCTableViewVerticalFillOrder m_eVordering = kCCTableViewFillBottomUp;
    std::vector<float> m_vCellsPositions;      // count + 1 entries: each row's start, then the end
    std::vector<CCTableViewCell*> m_cellsUsed; // in index order
    std::vector<CCTableViewCell*> m_cellsFreed;
    CCTableViewCell* m_pTouchedCell = nullptr;
    bool m_bContentPlaced = false;
};

} // namespace cocos2d::extension
