// The layer panel over the recording fake of the canvas services: where its parts stand, the list's offset
// after each reload (rows hanging from the top, one row lower after an addition, inside the limits), the
// wheel, the buttons with their tooltips and the background row's touch, a named row redrawn with the new
// highlight, the grip reorder with a drop below the last row, and the background thumbnail's size (never
// enlarged, held to its box both ways, at least one pixel a side).
#include "support/canvas_services_fake.h"
#include "support/image_codecs.h"
#include "support/panel_fixture.h"
#include "support/temp_dir.h"

#include "editor/host/editor_notifications.h"
#include "editor/kit/CITableView.h"
#include "editor/kit/CITableViewCell.h"
#include "editor/kit/CIToolTip.h"
#include "editor/panels/LayerPanel.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/CCString.h"
#include "platform/scene/CCTexture2D.h"
#include "platform/scene/CCTextureCache.h"
#include "platform/scene/scene_graph.h"

#include <fstream>

using namespace cocos2d;

namespace {

using test_support::CanvasServicesFake;

using editor_test::IntPt;
std::string IntSz(const CCSize& s) {
    return std::to_string(int(s.width)) + "x" + std::to_string(int(s.height));
}

// A panel 200 x 280 at the origin with rows of 200 x 50 and a 23-point title bar: the list is 200 x 182
// at (0, 75), the background row spans y 25..75, the strip y 0..25.
class LayerPanelTest : public test_support::PanelFixture {
protected:
    static constexpr float kListHeight = 182, kListY = 75;
    void SetUp() override {
        PanelFixture::SetUp();
        MakePanel();
    }
    void MakePanel() {
        if (panel) panel->removeFromParent();
        panel = LayerPanel::create(CCSize(200, 280), CCSize(200, 50), &services);
        root->addChild(panel);
        services.calls.clear();
    }
    void Tap(float x, float y) {
        Press(1, x, y);
        Release(1, x, y);
    }
    float OffsetY() const { return panel->getTableView()->getContentOffset().y; }
    void Reload(int layers) {
        services.layerCount = layers;
        CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationTableViewReload);
    }
    // The world y of the middle of `row`, with the list at its offset.
    float RowY(int row) const {
        const float top = kListY + OffsetY() + 50 * services.layerCount;
        return top - 50 * row - 25;
    }

    CanvasServicesFake services;
    LayerPanel* panel = nullptr;
};

// The strip's buttons in the 200-point-wide panel: their centres and their tooltips, in the order added.
struct LayerButton {
    extension::CCControlButton* (LayerPanel::*button)() const;
    const char* at;
    const char* tooltip;
};
const LayerButton kLayerButtons[] = {
    {&LayerPanel::getAddButton, "145,12", "Add layer"},
    {&LayerPanel::getDeleteButton, "175,12", "Delete layer"},
    {&LayerPanel::getClearButton, "25,12", "Clear layer"},
};

TEST_F(LayerPanelTest, ItsPartsStandWhereTheLayoutPutsThem) {
    CITableView* table = panel->getTableView();
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(IntSz(table->getViewSize()), "200x182");
    EXPECT_EQ(IntPt(table->getPosition()), "0,75");
    EXPECT_EQ(table->getDataSource(), services.layerListDataSource());
    EXPECT_EQ(table->getDelegate(), services.layerListDelegate());
    EXPECT_EQ(IntPt(panel->getBackgroundCell()->getPosition()), "0,25");
    EXPECT_EQ(IntSz(panel->getBackgroundCell()->getContentSize()), "200x50");
    EXPECT_EQ(IntSz(panel->getBottomBar()->getContentSize()), "200x25");
    for (const LayerButton& b : kLayerButtons) {
        extension::CCControlButton* button = (panel->*b.button)();
        ASSERT_NE(button, nullptr) << b.tooltip;
        EXPECT_EQ(IntPt(button->getPosition()), b.at) << b.tooltip;
        EXPECT_EQ(IntSz(button->getContentSize()), "30x20") << b.tooltip;
    }
    EXPECT_EQ(panel->getClassName(), "LayerPanel");
    EXPECT_EQ(panel->getBackgroundThumb(), nullptr);
    // Three rows hang from the top of the list.
    EXPECT_EQ(table->getContainer()->getChildrenCount(), 3u);
}

// Each button carries its tooltip: the registry ties the text to the button, and the shown panel places
// it over the button (30 x 20 around its centre) on the screen.
TEST_F(LayerPanelTest, EachButtonCarriesItsTooltipOverIt) {
    CIToolTip* tips = panel->getToolTip();
    ASSERT_EQ(tips->GetCount(), 3);
    std::vector<std::string> shown;
    for (const LayerButton& b : kLayerButtons) {
        const int index = tips->GetItemFromContrle((panel->*b.button)());
        ASSERT_GE(index, 0) << b.tooltip;
        TOOLTIP_ITEM item;
        ASSERT_EQ(tips->GetItemInfo(index, item), 0);
        EXPECT_EQ(item.text, b.tooltip);
    }
    // With the panel's corner at (50, 10): add over x 180 .. 210, delete 210 .. 240, clear 60 .. 90, all
    // over y 12 .. 32.
    bridge.clear();
    panel->setPosition(CCPoint(50, 10));
    EXPECT_EQ(ToolTips(),
              (std::vector<std::string>{"Add layer on 180,12 30x20", "Delete layer on 210,12 30x20",
                                        "Clear layer on 60,12 30x20"}));
}

// Each step reloads with a layer count from an offset (and maybe after an addition); the offset after it.
TEST_F(LayerPanelTest, AReloadKeepsTheListsOffsetSensible) {
    const struct {
        int layers;
        float from;
        bool added;
        float expected;
        const char* why;
    } steps[] = {
        {3, 0, false, 32, "shorter than the view: the rows hang from the top"},
        {10, -100, false, -100, "longer: the offset stays"},
        {11, -100, true, -150, "an addition lowers it by one row"},
        {10, 20, false, 0, "above the limit: back to 0"},
        {5, -318, false, -68, "the rows would leave the view's top: they end there"},
        {2, -68, true, 82, "shorter again, even after an addition"},
    };
    for (const auto& step : steps) {
        panel->getTableView()->setContentOffset(CCPoint(0, step.from));
        if (step.added)
            CCNotificationCenter::sharedNotificationCenter()->postNotification(
                kNotificationTableViewAddLayer);
        EXPECT_EQ(panel->isLayerAdded(), step.added);
        services.calls.clear();
        Reload(step.layers);
        EXPECT_EQ(OffsetY(), step.expected) << step.why;
        EXPECT_FALSE(panel->isLayerAdded());
        EXPECT_EQ(services.calls, std::vector<std::string>{"getLayerCount"});
        EXPECT_EQ(panel->getTableView()->getContentSize().height, 50.0f * step.layers);
    }
}

TEST_F(LayerPanelTest, TheWheelMovesTheListThreePointsAStepWithinItsLimits) {
    Reload(10); // limits -318 .. 0
    panel->getTableView()->setContentOffset(CCPoint(0, -100));
    const struct { float dy, expected; } wheel[] = {{2, -106}, {-50, 0}, {200, -318}, {-1, -315}};
    for (const auto& w : wheel) {
        panel->scrollWheel(7, w.dy);
        EXPECT_EQ(OffsetY(), w.expected) << w.dy;
    }
    Reload(3); // shorter than the view: the wheel leaves the rows at the top
    panel->scrollWheel(0, -5);
    EXPECT_EQ(OffsetY(), 32);
}

TEST_F(LayerPanelTest, TheButtonsAndTheBackgroundRowDoWhatTheySay) {
    test_support::NotificationRecorder posts({kNotificationBackgroundPanelOpen});
    Tap(145, 12);
    EXPECT_TRUE(panel->isLayerAdded()) << "the next reload scrolls to the new row";
    Tap(175, 12);
    Tap(25, 12);
    EXPECT_EQ(services.calls, (std::vector<std::string>{"addLayer", "deleteLayer"}));
    EXPECT_EQ(bridge.described().back(), "clearLayer");
    EXPECT_EQ(posts.count(kNotificationBackgroundPanelOpen), 0u);

    Tap(100, 50); // on the background row
    EXPECT_EQ(posts.count(kNotificationBackgroundPanelOpen), 1u);
    Tap(199, 74);
    EXPECT_EQ(posts.count(kNotificationBackgroundPanelOpen), 2u);
    Tap(100, 150); // on the list
    Tap(300, 50);  // beside the panel
    EXPECT_EQ(posts.count(kNotificationBackgroundPanelOpen), 2u);
}

TEST_F(LayerPanelTest, AGripDragReordersAndADropBelowTheLastRowReportsIt) {
    const float grip = 183; // 17 points from the row's right end
    const struct {
        int from;
        float dropY;
        const char* report;
    } drops[] = {
        {0, RowY(2), "tableCellMoved 0 2"},
        {2, RowY(0), "tableCellMoved 2 0"},
        {0, kListY + 10, "tableCellMoved 0 -1"}, // below the last row, inside the list
    };
    for (const auto& d : drops) {
        services.calls.clear();
        Press(1, grip, RowY(d.from));
        Drag(1, grip, (RowY(d.from) + d.dropY) / 2);
        Release(1, grip, d.dropY);
        EXPECT_EQ(services.calls, std::vector<std::string>{d.report});
    }
    services.calls.clear();
    Tap(60, RowY(1)); // off the grip: the row is touched
    EXPECT_EQ(services.calls, std::vector<std::string>{"tableCellTouched 1"});
}

// The root layer names the rows of the old and the new active layer: a named row the list has is asked of
// the data source again and so shows the new highlight; other rows, and rows the list does not have, are
// left as they were.
TEST_F(LayerPanelTest, ARowToRedrawIsRedrawnOnlyWhenTheListHasIt) {
    CCTexture2D* selected = CCTextureCache::sharedTextureCache()->addImage("layer_cell_selected.png");
    ASSERT_NE(selected, nullptr);
    const auto highlighted = [&] {
        std::vector<int> rows;
        for (unsigned row = 0; row < 3; ++row) {
            auto* cell = dynamic_cast<CITableViewCell*>(panel->getTableView()->cellAtIndex(row));
            if (cell && cell->getBackground() && cell->getBackground()->getTexture() == selected)
                rows.push_back(static_cast<int>(row));
        }
        return rows;
    };
    ASSERT_EQ(highlighted(), std::vector<int>{});

    services.activeLayerRow = 1;
    for (int index : {-1, 3, 1000}) {
        panel->updateCell(CCInteger::create(index));
        EXPECT_EQ(highlighted(), std::vector<int>{}) << index;
    }
    panel->updateCell(CCString::create("1")); // not a row number
    EXPECT_EQ(highlighted(), std::vector<int>{});
    panel->updateCell(CCInteger::create(1));
    EXPECT_EQ(highlighted(), std::vector<int>{1});

    // Row 0 becomes the active one: only the rows named are redrawn.
    services.activeLayerRow = 0;
    panel->updateCell(CCInteger::create(0));
    EXPECT_EQ(highlighted(), (std::vector<int>{0, 1})) << "row 1 is not redrawn until it is named";
    panel->updateCell(CCInteger::create(1));
    EXPECT_EQ(highlighted(), std::vector<int>{0});
    EXPECT_EQ(panel->getTableView()->getContainer()->getChildrenCount(), 3u);
}

TEST(LayerPanelThumbnail, APictureFitsItsBoxWithoutGrowingAndKeepsAPixelEachWay) {
    // Rows 50 high: t = 40, a box of 59.33 x 38.
    const struct {
        int w, h;
        const char* size;
    } cases[] = {
        {690, 100, "59x8"},   {100, 400, "9x38"}, {30, 20, "30x20"},
        {59, 38, "59x38"},    {10, 1000, "1x38"}, // would be 0 wide
        {100000, 10, "59x1"},                     // would be 0 high
        {1, 1, "1x1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IntSz(LayerPanel::thumbnailSize(c.w, c.h, 40)), c.size) << c.w << "x" << c.h;
}

TEST_F(LayerPanelTest, TheBackgroundRowShowsAThumbnailOfThePictureAndKeepsItForAnUnreadableOne) {
    panel->setBackgroundCell(CCString::create("null")); // the backdrop picture, 16 x 16
    CCSprite* thumb = panel->getBackgroundThumb();
    ASSERT_NE(thumb, nullptr);
    EXPECT_EQ(thumb->getParent(), panel->getBackgroundCell());
    EXPECT_EQ(IntSz(thumb->getContentSize()), "16x16");
    EXPECT_TRUE(thumb->isFlipY());
    EXPECT_EQ(IntPt(thumb->getPosition()), "60,25");

    test_support::TempDir folder{"layer-panel"};
    const std::string wide = folder.File("wide.png");
    ASSERT_TRUE(test_support::imwrite(wide, cv::Mat(100, 690, CV_8UC4, cv::Scalar(0, 0, 255, 255))));
    panel->setBackgroundCell(CCString::create(wide.c_str()));
    ASSERT_NE(panel->getBackgroundThumb(), thumb);
    thumb = panel->getBackgroundThumb();
    EXPECT_EQ(thumb->getTexture()->getPixelsWide(), 59u);
    EXPECT_EQ(thumb->getTexture()->getPixelsHigh(), 8u);
    EXPECT_EQ(panel->getBackgroundCell()->getChildrenCount(), 4u) << "row, frame, label and one thumbnail";

    const std::string damaged = folder.File("damaged.png");
    std::ofstream(damaged, std::ios::binary) << "\x89PNG\r\n\x1a\n truncated";
    for (const std::string& name :
         {damaged, folder.File("missing.png"), std::string("no_such_picture.png")}) {
        panel->setBackgroundCell(CCString::create(name.c_str()));
        EXPECT_EQ(panel->getBackgroundThumb(), thumb) << name;
    }
    panel->setBackgroundCell(CCInteger::create(3)); // not a name
    EXPECT_EQ(panel->getBackgroundThumb(), thumb);
}

} // namespace
