// The colour panel: its layout, the seven custom slots filled in turn by the add button and picked by
// touch (a touched slot is overwritten by the next addition), a colour set from outside announced and
// kept exactly, and slots of other owners ignored.

#include "editor/kit/CIColorItem.h"
#include "editor/kit/CIColorPicker.h"
#include "editor/panels/ColorPanel.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCSprite.h"
#include "platform/scene/scene_graph.h"
#include "support/bridge_recorder.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// The name the picker posts on each change of its value; the recorders count posts under it to
// show a colour was announced.
constexpr const char* kChanged = "notificationColorPickerValueChanged";

using editor_test::Pt;
// Writes sizes as width x height in std::to_string's six decimals, so layout checks compare exact
// text rather than floats with a tolerance.
std::string Pt(const CCSize& s) { return std::to_string(s.width) + "x" + std::to_string(s.height); }
using editor_test::Rgb;

// A panel 240 x 300 with a 23-point title bar at the scene's origin: the slots' gap is (240 - 140) / 8
// = 12.5, the picker is 240 x (300 - 23 - 90) = 187 at (0, 60), the swatch centred at (120, 262).
class ColorPanelTest : public ::testing::Test {
protected:
    // The panel is made with new, so the fixture holds its own reference besides the scene's.
    // Setting the size before it joins the scene runs the layout worked out in the class comment.
    void SetUp() override {
        panel = new ColorPanel;
        panel->setContentSize(CCSize(240, 300));
        harness.scene()->addChild(panel);
    }
    // Drops the scene's reference and then the fixture's, which frees the panel here. The last
    // test calls TearDown and SetUp by hand, so both must work when called again.
    void TearDown() override {
        panel->removeFromParent();
        panel->release();
    }
    // The out-parameters start at 0, so a panel never given a colour reads "0,0,0".
    std::string Current() const {
        int r = 0, g = 0, b = 0;
        panel->getRGBColor(r, g, b);
        return Rgb(r, g, b);
    }
    // Only for indices 0 to 6: getColorItem returns nullptr outside that range, as the layout test
    // checks, and this dereferences it.
    std::string Slot(int i) const {
        int r = 0, g = 0, b = 0;
        panel->getColorItem(i)->getColorItemRGB(r, g, b);
        return Rgb(r, g, b);
    }
    // The slots that are active, by index.
    std::vector<int> Active() const {
        std::vector<int> active;
        for (int i = 0; i < ColorPanel::kCustomColorCount; ++i)
            if (panel->getColorItem(i)->isColorItemActive()) active.push_back(i);
        return active;
    }
    // Slot i's lower-left corner is at 20i + 12.5(i + 1), 30; half of its 20-point side is added
    // to get the centre. For slot 3: 60 + 50 + 10 = 120, and 30 + 10 = 40.
    CCPoint SlotCentre(int i) const { return CCPoint(20 * i + (i + 1) * 12.5f + 10, 40); }
    // Taps the add button at the position the layout test expects for it.
    void Add() { harness.touches().tap(CCPoint(220, 12)); }

    // Declared first, so it is built before the harness and panel and destroyed after them.
    test_support::BridgeRecorder bridge;
    test_support::SceneHarness harness{400, 300};
    ColorPanel* panel = nullptr;
};

TEST_F(ColorPanelTest, ItsPartsStandWhereTheLayoutPutsThem) {
    EXPECT_EQ(Current(), "0,0,0");
    EXPECT_EQ(Pt(panel->getColorPicker()->getPosition()), Pt(CCPoint(0, 60)));
    EXPECT_EQ(Pt(panel->getColorPicker()->getContentSize()), Pt(CCSize(240, 187)));
    EXPECT_EQ(panel->getColorPicker()->getColorPickerDelegate(), panel);
    ASSERT_NE(panel->getCurrentColorSprite(), nullptr);
    EXPECT_EQ(Pt(panel->getCurrentColorSprite()->getPosition()), Pt(CCPoint(120, 262)));
    EXPECT_EQ(Rgb(panel->getCurrentColorSprite()->getColor()), "0,0,0");
    ASSERT_NE(panel->getAddColorButton(), nullptr);
    EXPECT_EQ(Pt(panel->getAddColorButton()->getPosition()), Pt(CCPoint(220, 12)));
    for (int i = 0; i < ColorPanel::kCustomColorCount; ++i) {
        CIColorItem* item = panel->getColorItem(i);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->getTag(), i);
        EXPECT_EQ(Pt(item->getPosition()), Pt(CCPoint(20 * i + (i + 1) * 12.5f, 30))) << i;
        EXPECT_EQ(Pt(item->getContentSize()), Pt(CCSize(20, 20)));
        EXPECT_EQ(Slot(i), "255,255,255");
    }
    EXPECT_EQ(panel->getColorItem(7), nullptr);
    EXPECT_EQ(panel->getColorItem(-1), nullptr);
    EXPECT_TRUE(Active().empty());
    // A new size places the same parts again.
    CIColorPicker* picker = panel->getColorPicker();
    CIColorItem* last = panel->getColorItem(6);
    // Counting the strip's children before the new size shows that a second layout moves the
    // existing slots instead of adding more.
    const unsigned stripParts = last->getParent()->getChildrenCount();
    panel->setContentSize(CCSize(300, 320));
    EXPECT_EQ(panel->getColorPicker(), picker);
    EXPECT_EQ(panel->getColorItem(6), last);
    EXPECT_EQ(last->getParent()->getChildrenCount(), stripParts);
    // At width 300 the gap becomes (300 - 140) / 8 = 20, so slot 6 stands at 20 * 6 + 7 * 20 =
    // 260.
    EXPECT_EQ(Pt(panel->getColorItem(6)->getPosition()), Pt(CCPoint(120 + 7 * 20, 30)));
    // The picker keeps 23 for the title and 90 for the strip: 320 - 23 - 90 = 207.
    EXPECT_EQ(Pt(panel->getColorPicker()->getContentSize()), Pt(CCSize(300, 207)));
}

TEST_F(ColorPanelTest, EightAdditionsFillTheSlotsInTurnAndComeRoundToTheFirst) {
    for (int n = 0; n < 8; ++n) {
        panel->setRGBColor(10 * n, 20, 30);
        Add();
        // The eighth addition (n = 7) goes round to slot 0, which then holds 70,20,30 and is the
        // only active slot.
        const int slot = n % 7;
        EXPECT_EQ(Slot(slot), Rgb(10 * n, 20, 30)) << n;
        EXPECT_EQ(Active(), std::vector<int>{slot}) << n;
        EXPECT_EQ(panel->getActiveCustomColor(), slot);
        EXPECT_EQ(panel->getNextCustomColor(), (slot + 1) % 7);
    }
    EXPECT_EQ(Slot(1), "10,20,30"); // left as it was
    // The swatch, and not only the stored value, shows the overwritten colour.
    EXPECT_EQ(Rgb(panel->getColorItem(0)->getSwatch()->getColor()), "70,20,30");
}

TEST_F(ColorPanelTest, ATouchedSlotBecomesTheColourAndTheNextAdditionOverwritesIt) {
    for (int n = 0; n < 5; ++n) {
        panel->setRGBColor(n, 2 * n, 3 * n);
        Add();
    }
    // Made after the five additions, so only posts caused by the touch are counted.
    test_support::NotificationRecorder posts({kChanged});
    harness.touches().tap(SlotCentre(3));
    EXPECT_EQ(Active(), std::vector<int>{3});
    EXPECT_EQ(Current(), "3,6,9");
    EXPECT_EQ(Rgb(panel->getCurrentColorSprite()->getColor()), "3,6,9");
    EXPECT_GE(posts.count(kChanged), 2u);
    // The touched slot becomes the next one to fill, so the addition below overwrites slot 3
    // rather than slot 5.
    EXPECT_EQ(panel->getNextCustomColor(), 3);

    panel->setRGBColor(68, 32, 130);
    Add();
    EXPECT_EQ(Slot(3), "68,32,130");
    EXPECT_EQ(Active(), std::vector<int>{3});
    panel->setRGBColor(1, 1, 1);
    Add();
    EXPECT_EQ(Slot(4), "1,1,1");
    EXPECT_EQ(Slot(3), "68,32,130");
    // After the overwrite the turn moves on from the overwritten slot: 3, then 4, then 5.
    EXPECT_EQ(Active(), std::vector<int>{4});
    EXPECT_EQ(panel->getNextCustomColor(), 5);
}

TEST_F(ColorPanelTest, AColourSetFromOutsideIsAnnouncedAndKeptExactly) {
    const struct {
        int r, g, b;
    } cases[] = {{10, 20, 30}, {68, 32, 130}, {255, 255, 255}, {0, 0, 0}, {254, 1, 128}};
    for (const auto& c : cases) {
        test_support::NotificationRecorder posts({kChanged});
        panel->setRGBColor(c.r, c.g, c.b);
        EXPECT_GE(posts.count(kChanged), 2u); // the picker reports at least twice
        EXPECT_EQ(Current(), Rgb(c.r, c.g, c.b));
        EXPECT_EQ(Rgb(panel->getCurrentColorSprite()->getColor()), Rgb(c.r, c.g, c.b));
    }
    // A touch on the picker's disc centre gives the grey of its brightness, announced.
    panel->setRGBColor(200, 200, 200);
    test_support::NotificationRecorder posts({kChanged});
    CIColorPicker* picker = panel->getColorPicker();
    // The disc's position is in the picker's space; it is converted to world space because touches
    // are given in world points.
    harness.touches().tap(picker->convertToWorldSpace(picker->getDisc()->getPosition()));
    EXPECT_EQ(posts.count(kChanged), 1u);
    // At the disc's centre the saturation is 0, so the colour is the grey of the current
    // brightness, 200 from the colour set above.
    EXPECT_EQ(Current(), "200,200,200");
}

TEST_F(ColorPanelTest, SlotsOfOtherOwnersAreIgnored) {
    panel->setRGBColor(5, 5, 5);
    Add();
    CIColorItem* stray = CIColorItem::create();
    stray->setTag(0);
    stray->setContentSize(CCSize(20, 20));
    stray->setPosition(CCPoint(350, 250));
    harness.scene()->addChild(stray);
    panel->setRGBColor(9, 9, 9);
    // The point lies inside the stray item's 20 x 20 box from (350, 250), so the stray item and
    // not the panel is touched.
    harness.touches().tap(CCPoint(360, 260));
    EXPECT_EQ(Current(), "9,9,9");
    EXPECT_EQ(Active(), std::vector<int>{0});
    stray->setTag(40); // past the row
    harness.touches().tap(CCPoint(360, 260));
    EXPECT_EQ(Current(), "9,9,9");
}

TEST_F(ColorPanelTest, APanelThatWentHearsNoMoreSlotTouches) {
    CIColorItem* slot = panel->getColorItem(2);
    // The extra reference keeps the slot alive after the panel that held it is freed.
    slot->retain();
    TearDown();
    panel = nullptr;
    // The slot outlives its panel; its announcement reaches nobody.
    CCNotificationCenter::sharedNotificationCenter()->postNotification("notificationColorItemActive", slot);
    slot->release();
    // Gives the fixture a panel again so the TearDown run by the framework has one to remove and
    // release.
    SetUp();
}

} // namespace
