// The reorderable table: a row dragged by its grip reports where it was dropped (row 0 above the first,
// -1 past the last, itself when dropped on itself), a cancelled drag reports nothing, touches off the grip
// and on rows of the scene's own cells behave as in a plain table, and the rows' grips and backgrounds are
// laid out as the rows are.
#include "support/panel_fixture.h"

#include "editor/kit/CITableView.h"
#include "editor/kit/CITableViewCell.h"
#include "editor/kit/DragArea.h"
#include "platform/scene/scene_graph.h"

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::PanelFixture;

class Layers : public CITableViewDataSource, public CITableViewDelegate {
public:
    explicit Layers(std::vector<std::string>* log) : m_log(log) {}
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(40, 20); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned) override {
        if (CCTableViewCell* cell = table->dequeueCell()) return cell;
        if (plain) {
            CCTableViewCell* cell = CCTableViewCell::create();
            cell->setContentSize(CCSize(40, 20));
            return cell;
        }
        CITableViewCell* cell = CITableViewCell::create();
        cell->setCellDragEnabled(drag);
        cell->setContentSize(CCSize(40, 20));
        return cell;
    }
    unsigned numberOfCellsInTableView(CCTableView*) override { return 3; }
    void tableCellTouched(CCTableView*, CCTableViewCell* cell) override {
        m_log->push_back("touched " + std::to_string(cell->getIdx()));
    }
    void tableCellMoved(int from, int to) override {
        m_log->push_back("moved " + std::to_string(from) + " " + std::to_string(to));
    }
    void scrollViewDidScroll(CCScrollView*) override {}
    void scrollViewDidZoom(CCScrollView*) override {}

    bool drag = true;
    bool plain = false; // rows of the scene's own cells, without grips

private:
    std::vector<std::string>* m_log;
};

// Three rows 20 high from the top of a 40 x 80 view at (100, 100): row 0 spans y 160..180, row 1
// 140..160, row 2 120..140, and nothing lies below 120. The grips are centred at x 123.
class TableTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        MakeTable();
    }
    void TearDown() override {
        if (table) table->release();
        PanelFixture::TearDown();
    }
    void MakeTable() {
        if (table) {
            table->removeFromParent();
            table->release();
        }
        table = CITableView::create(&layers, CCSize(40, 80));
        table->setDelegate(&layers);
        table->setVerticalFillOrder(kCCTableViewFillTopDown);
        table->setPosition(CCPoint(100, 100));
        root->addChild(table);
        table->reloadData();
    }
    static float RowY(int row) { return 170.0f - 20.0f * row; }

    Layers layers{&log};
    CITableView* table = nullptr;
};

TEST_F(TableTest, AGripDragReportsWhereTheRowWasDropped) {
    const struct {
        int from;
        float dropY;
        const char* report;
    } cases[] = {
        {0, RowY(2), "moved 0 2"}, {2, RowY(0), "moved 2 0"}, {2, 110, "moved 2 -1"}, // past the last row
        {1, 250, "moved 1 0"},                                                        // above the first row
        {1, RowY(1), "moved 1 1"},
    };
    for (const auto& c : cases) {
        log.clear();
        const unsigned rows = table->getContainer()->getChildrenCount();
        Press(1, 123, RowY(c.from));
        EXPECT_TRUE(table->isDraggingRow());
        EXPECT_EQ(table->getContainer()->getChildrenCount(), rows + 1); // the copy over the rows
        Drag(1, 123, (RowY(c.from) + c.dropY) / 2);
        Release(1, 123, c.dropY);
        EXPECT_EQ(log, std::vector<std::string>{c.report}) << c.from << " to y " << c.dropY;
        EXPECT_EQ(table->getContainer()->getChildrenCount(), rows);
    }
}

TEST_F(TableTest, TheCopyFollowsThePointerVerticallyAndTheRowsStay) {
    const CCPoint row0 = table->cellAtIndex(0)->getPosition();
    Press(1, 123, RowY(0));
    Drag(1, 140, RowY(0) - 25);
    ASSERT_NE(table->getDragCell(), nullptr);
    EXPECT_EQ(table->getDragCell()->getPositionX(), row0.x);
    EXPECT_EQ(table->getDragCell()->getPositionY(), row0.y - 25);
    EXPECT_TRUE(table->cellAtIndex(0)->getPosition().equals(row0));
    EXPECT_EQ(table->getContentOffset().y, 20.0f); // no scrolling during a drag
    Release(1, 140, RowY(0) - 25);
}

TEST_F(TableTest, ACancelledDragTellsNothingAndDropsTheCopy) {
    const unsigned rows = table->getContainer()->getChildrenCount();
    Press(1, 123, RowY(0));
    Drag(1, 123, RowY(1));
    Cancel(1, 123, RowY(1));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(table->getContainer()->getChildrenCount(), rows);
    EXPECT_FALSE(table->isDraggingRow());
}

TEST_F(TableTest, TouchesOffTheGripOrWithoutDraggingSelectRows) {
    Press(1, 105, RowY(1)); // on the row, left of its grip
    Release(1, 105, RowY(1));
    layers.drag = false;
    MakeTable();
    Press(2, 123, RowY(2)); // on a grip-less row where the grip would be
    Release(2, 123, RowY(2));
    EXPECT_EQ(log, (std::vector<std::string>{"touched 1", "touched 2"}));
    Press(3, 200, 200); // outside the table: not its touch
    Release(3, 200, 200);
    EXPECT_EQ(log.size(), 2u);
}

// A table whose owner gives it the scene's own cells has no grips to drag: its rows select as in the
// scene's table, and a drag scrolls.
TEST_F(TableTest, RowsOfPlainCellsSelectAndScroll) {
    layers.plain = true;
    MakeTable();
    ASSERT_EQ(dynamic_cast<CITableViewCell*>(table->cellAtIndex(1)), nullptr);
    Press(1, 123, RowY(1));
    Release(1, 123, RowY(1));
    Press(2, 105, RowY(0));
    Release(2, 105, RowY(0));
    EXPECT_EQ(log, (std::vector<std::string>{"touched 1", "touched 0"}));
    EXPECT_FALSE(table->isDraggingRow());
    const float offset = table->getContentOffset().y;
    Press(3, 110, RowY(2));
    Drag(3, 110, RowY(2) - 15);
    EXPECT_NE(table->getContentOffset().y, offset) << "the drag scrolls the rows";
    Release(3, 110, RowY(2) - 15);
    EXPECT_EQ(log.size(), 2u) << "no row moved";
}

TEST(TableCell, AGripMadeAfterTheLayoutCatchesNothingUntilTheNextLayout) {
    CITableViewCell* cell = CITableViewCell::create();
    cell->setContentSize(CCSize(40, 20));
    cell->setCellDragEnabled(true);
    CCTouch touch;
    touch.setTouchInfo(0, 23, CCDirector::sharedDirector()->getWinSize().height - 10); // the grip's centre
    EXPECT_FALSE(cell->cellBeDraged(&touch));
    cell->setContentSize(CCSize(40, 20));
    EXPECT_TRUE(cell->cellBeDraged(&touch));
    EXPECT_EQ(cell->getDragArea()->getContentSize().width, 15.0f);
    cell->setCellDragEnabled(false);
    EXPECT_EQ(cell->getDragArea(), nullptr);
    EXPECT_FALSE(cell->cellBeDraged(&touch));
    CCPoolManager::sharedPoolManager()->drain();
}

TEST(TableCell, HighlightingTwiceLeavesOneBackground) {
    CITableViewCell* cell = CITableViewCell::create();
    cell->setCellDragEnabled(true);
    cell->setContentSize(CCSize(40, 20));
    const unsigned children = cell->getChildrenCount(); // grip and background
    EXPECT_EQ(children, 2u);
    cell->setHighlight(true);
    cell->setHighlight(true);
    EXPECT_EQ(cell->getChildrenCount(), children);
    EXPECT_EQ(cell->getBackground()->getScaleX(), 1.0f); // the pictures are 40 x 20
    cell->setHighlight(false);
    EXPECT_EQ(cell->getChildrenCount(), children);
    CCPoolManager::sharedPoolManager()->drain();
}

} // namespace
