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
#include "support/resource_override.h"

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

// A bar 400 x 44 over pictures of known sizes: the icon 17 x 13, zoom-out 20 x 16, zoom-in 30 x 24 (drawn
// at zoom-out's height: 20 x 16), the separator 2 x 30, the slider's track 100 wide. Every item on the
// line y = 44 / 2 + 1 = 23, from the base's separator at 60: zoom-out at 60 + 20 + 10 = 90, zoom-in at
// 90 + 20 = 110, the separator at 110 + 20 + 10 = 140 (39 high), the slider at 140 + 50 + 10 = 200 and
// the label's left edge at 200 + 50 + 10 = 260.
TEST_F(ZoomBarTest, ItsControlsStandWhereTheLayoutPutsThem) {
    test_support::TemporaryResources pictures;
    const cv::Scalar grey(90, 90, 90, 255);
    pictures.addPicture("property_bg.png", 10, 20, grey);
    pictures.addPicture("tool_canvaszoom.png", 17, 13, grey);
    pictures.addPicture("property_zoomout.png", 20, 16, grey);
    pictures.addPicture("property_zoomin.png", 30, 24, grey);
    pictures.addPicture("property_separator.png", 2, 30, grey);
    pictures.addPicture("property_sliderTrack.png", 100, 6, grey);
    pictures.addPicture("property_sliderThumb.png", 10, 20, grey);
    bar->removeFromParentAndCleanup(true);
    bar = ZoomBar::create();
    bar->setContentSize(CCSize(400, 44));
    root->addChild(bar);
    // The bar's own sprites by picture size; the base's separator stands at 60.
    CCSprite *icon = nullptr, *separator = nullptr;
    for (CCNode* child : bar->getChildren()) {
        auto* sprite = dynamic_cast<CCSprite*>(child);
        if (!sprite) continue;
        const CCSize picture = sprite->getTextureRect().size;
        if (picture.equals(CCSize(17, 13))) icon = sprite;
        if (picture.equals(CCSize(2, 30)) && sprite->getPositionX() != 60) separator = sprite;
    }
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(separator, nullptr);
    const struct {
        const char* item;
        CCNode* node;
        const char* centre;
        const char* size; // drawn size
    } items[] = {
        {"icon", icon, "30,23", "17x13"},
        {"zoom-out", bar->getZoomOutButton(), "90,23", "20x16"},
        {"zoom-in", bar->getZoomInButton(), "110,23", "20x16"},
        {"separator", separator, "140,23", "2x39"},
        {"slider", bar->getZoomSlider(), "200,23", nullptr},
        {"label", bar->getRatioLabel(), "260,23", nullptr},
    };
    for (const auto& item : items) {
        ASSERT_NE(item.node, nullptr) << item.item;
        EXPECT_EQ(Pt(item.node->getPosition()), item.centre) << item.item;
        const CCSize drawn(item.node->getContentSize().width * item.node->getScaleX(),
                           item.node->getContentSize().height * item.node->getScaleY());
        if (item.size) {
            EXPECT_EQ(Sz(drawn), item.size) << item.item;
        }
    }
    EXPECT_EQ(Sz(bar->getZoomSlider()->getBackgroundSprite()->getContentSize()), "100x6");
    EXPECT_EQ(Pt(bar->getRatioLabel()->getAnchorPoint()), Pt(CCPoint(0, 0.5f)));
    EXPECT_EQ(Label(), "100%");
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getValue(), 1);
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getMinimumValue(), 0.2f);
    EXPECT_FLOAT_EQ(bar->getZoomSlider()->getMaximumValue(), 4);
    EXPECT_TRUE(posts.texts().empty()) << "the layout posts nothing";
}

} // namespace
