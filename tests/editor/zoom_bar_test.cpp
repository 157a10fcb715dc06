// The zoom bar: the buttons step along the ladder (a step from between two rungs goes to the neighbour in
// its direction) and post every step twice, the slider's values become whole percentages in single
// precision, ratios set from outside are kept within 20 % to 400 %, the canvas view's reset brings 100 %
// back, and the controls stand where the layout puts them.
#include "editor/host/editor_notifications.h"
#include "editor/panels/ZoomBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCSprite.h"
#include "support/node_text.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using Posts = std::vector<std::string>;
using test_support::Pt;
using test_support::Sz;

Posts Zooms(std::initializer_list<int> ratios) {
    Posts out;
    for (int r : ratios) out.push_back("notificationZoomValue " + std::to_string(r));
    return out;
}

// A bar 400 x 44 at the origin.
class ZoomBarTest : public test_support::PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        bar = ZoomBar::create();
        ASSERT_NE(bar, nullptr);
        bar->setContentSize(CCSize(400, 44));
        root->addChild(bar);
        ASSERT_NE(bar->getZoomSlider(), nullptr);
        ASSERT_NE(bar->getZoomInButton(), nullptr);
        ASSERT_NE(bar->getZoomOutButton(), nullptr);
    }
    void Tap(CCNode* button) {
        const CCPoint at = button->getPosition();
        Press(1, at.x, at.y);
        Release(1, at.x, at.y);
    }
    std::string Label() const { return bar->getRatioLabel()->getString(); }

    ZoomBar* bar = nullptr;
    test_support::NotificationRecorder posts{{kNotificationZoomValue}};
};

TEST_F(ZoomBarTest, ButtonsStepAlongTheLadderPostingEachStepTwice) {
    const struct {
        float from; // the ratio set first (1 = 100 %)
        bool in;
        int presses;
        Posts posted;
        std::string shown;
    } cases[] = {
        {1.0f, true, 5, Zooms({150, 150, 200, 200, 300, 300, 400, 400}), "400%"},
        {1.0f, false, 4, Zooms({80, 80, 50, 50, 20, 20}), "20%"},
        {1.2f, true, 1, Zooms({150, 150}), "150%"},
        {1.2f, false, 1, Zooms({100, 100}), "100%"},
        {4.0f, true, 1, {}, "400%"},
        {0.2f, false, 1, {}, "20%"},
    };
    for (const auto& c : cases) {
        bar->setZoomRatio(c.from);
        posts.clear();
        for (int i = 0; i < c.presses; ++i) Tap(c.in ? bar->getZoomInButton() : bar->getZoomOutButton());
        EXPECT_EQ(posts.texts(), c.posted) << c.from << (c.in ? " in" : " out");
        EXPECT_EQ(Label(), c.shown) << c.from << (c.in ? " in" : " out");
        EXPECT_FLOAT_EQ(bar->getZoomRatio(), bar->getRatio() / 100.0f);
    }
}

TEST_F(ZoomBarTest, TheSliderGivesWholePercentagesWithinTheRange) {
    const struct {
        float value;
        int ratio;
        float kept;
    } cases[] = {{0.8f, 80, 0.8f}, {1.239f, 123, 1.239f}, {5, 400, 4}, {0.1f, 20, 0.2f}, {1, 100, 1}};
    for (const auto& c : cases) {
        posts.clear();
        bar->setZoomRatio(c.value);
        EXPECT_EQ(posts.texts(), Zooms({c.ratio})) << c.value;
        EXPECT_EQ(bar->getRatio(), c.ratio);
        EXPECT_EQ(Label(), std::to_string(c.ratio) + "%");
        EXPECT_FLOAT_EQ(bar->getZoomSlider()->getValue(), c.kept);
        EXPECT_FLOAT_EQ(bar->getZoomRatio(), c.kept);
    }
}

TEST_F(ZoomBarTest, TheLadderRuleSteppingFromAnyRatio) {
    const struct {
        int ratio;
        int up, down;
    } cases[] = {{100, 150, 80}, {120, 150, 100}, {20, 50, 20},
                 {10, 20, 20},   {400, 400, 300}, {999, 400, 400}};
    for (const auto& c : cases) {
        EXPECT_EQ(ZoomBar::getNextRatio(c.ratio, true), c.up) << c.ratio;
        EXPECT_EQ(ZoomBar::getNextRatio(c.ratio, false), c.down) << c.ratio;
    }
}

TEST_F(ZoomBarTest, TheCanvasViewsResetBringsBackAHundred) {
    bar->setZoomRatio(3);
    posts.clear();
    bar->setUIValue(nullptr);
    EXPECT_EQ(posts.texts(), Zooms({100}));
    EXPECT_EQ(bar->getRatio(), 100);
    EXPECT_EQ(Label(), "100%");
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getValue(), 1);
}

TEST_F(ZoomBarTest, ItsControlsStandWhereTheLayoutPutsThem) {
    const float y = 23;
    const CCSize out = bar->getZoomOutButton()->getBackgroundSprite()->getOriginalSize();
    const CCSize in = bar->getZoomInButton()->getBackgroundSprite()->getOriginalSize();
    const float inWidth = in.width * out.height / in.height;
    const float tw = bar->getZoomSlider()->getBackgroundSprite()->getContentSize().width;
    const float x1 = 60 + out.width + 10, x2 = x1 + inWidth, x3 = x2 + inWidth + 10, x4 = x3 + tw / 2 + 10;
    EXPECT_EQ(Pt(bar->getZoomOutButton()->getPosition()), Pt(CCPoint(x1, y)));
    EXPECT_EQ(Sz(bar->getZoomOutButton()->getPreferredSize()), Sz(out));
    EXPECT_EQ(Pt(bar->getZoomInButton()->getPosition()), Pt(CCPoint(x2, y)));
    EXPECT_EQ(Sz(bar->getZoomInButton()->getPreferredSize()), Sz(CCSize(inWidth, out.height)));
    EXPECT_EQ(Pt(bar->getZoomSlider()->getPosition()), Pt(CCPoint(x4, y)));
    EXPECT_EQ(Pt(bar->getRatioLabel()->getPosition()), Pt(CCPoint(x4 + tw / 2 + 10, y)));
    EXPECT_EQ(Pt(bar->getRatioLabel()->getAnchorPoint()), Pt(CCPoint(0, 0.5f)));
    EXPECT_EQ(Label(), "100%");
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getValue(), 1);
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getMinimumValue(), 0.2f);
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getMaximumValue(), 4);
    EXPECT_TRUE(posts.texts().empty()) << "the layout posts nothing";
}

} // namespace
