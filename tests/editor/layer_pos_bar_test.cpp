// The layer position bar over the recording canvas services: the slider's values become alphas cut toward
// zero, a drag ends with its last alpha previewed and then committed (also released outside), the canvas
// view's alpha comes back exactly for each of the 256 values and a negative answer changes nothing, the
// switch flips with its highlight showing the state, and the controls stand where the layout puts them.
#include "editor/kit/CCMyControlSlider.h"
#include "editor/panels/LayerPosBar.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCSprite.h"
#include "support/canvas_services_fake.h"
#include "support/node_text.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using Calls = std::vector<std::string>;
using test_support::Pt;

// Builds the text the fake records for one set-alpha call, so Alpha(127, false) gives
// "LayerPos_SetAlpha 127 false" and commit only switches the trailing word to " true".
std::string Alpha(int alpha, bool commit) {
    return "LayerPos_SetAlpha " + std::to_string(alpha) + (commit ? " true" : " false");
}

// A bar 600 x 44 at the origin over the fake.
class LayerPosBarTest : public test_support::PanelFixture {
protected:
    // The view is given before the bar joins the root, and the recorded calls are cleared last, so
    // each test starts from an empty record whatever setup asked of the fake.
    void SetUp() override {
        PanelFixture::SetUp();
        bar = LayerPosBar::create();
        ASSERT_NE(bar, nullptr);
        bar->SetView(&canvas);
        bar->setContentSize(CCSize(600, 44));
        root->addChild(bar);
        ASSERT_NE(bar->getAlphaSlider(), nullptr);
        ASSERT_NE(bar->getAutoSelectButton(), nullptr);
        canvas.calls.clear();
    }
    // A tap is a press and a release of touch 1 at the same world point.
    void Tap(const CCPoint& at) {
        Press(1, at.x, at.y);
        Release(1, at.x, at.y);
    }
    // The thumb's position is in the slider's own space; converting it to world space gives the
    // point where a press grabs the thumb.
    CCPoint Thumb() const {
        CCMyControlSlider* slider = bar->getAlphaSlider();
        return slider->convertToWorldSpace(slider->getThumbSprite()->getPosition());
    }

    test_support::CanvasServicesFake canvas;
    LayerPosBar* bar = nullptr;
};

TEST_F(LayerPosBarTest, SliderValuesBecomeAlphasCutTowardZero) {
    const struct {
        float value;
        int alpha;
    } cases[] = {{1, 255}, {0.5f, 127}, {0, 0}, {0.999f, 254}, {2, 255}};
    for (const auto& c : cases) {
        // Cleared for each case so that every setValue is checked on its own.
        canvas.calls.clear();
        bar->getAlphaSlider()->setValue(c.value);
        EXPECT_EQ(canvas.calls, Calls{Alpha(c.alpha, false)}) << c.value;
    }
}

TEST_F(LayerPosBarTest, ADragEndsWithItsLastAlphaPreviewedThenCommittedEvenOutside) {
    // The same drag runs twice: once released on the slider's line and once far below it, outside
    // the slider.
    for (const float releasedAt : {30.0f, 150.0f}) { // 30: on the slider; 150: far below it
        // Starting from 0.2, which is alpha 51, a drag to the right must end above 51, as checked
        // below.
        bar->getAlphaSlider()->setValue(0.2f);
        canvas.calls.clear();
        const CCPoint thumb = Thumb();
        Press(1, thumb.x, thumb.y);
        Drag(1, thumb.x + 15, thumb.y);
        Drag(1, thumb.x + 30, releasedAt == 30 ? thumb.y : releasedAt);
        Release(1, thumb.x + 30, releasedAt == 30 ? thumb.y : releasedAt);
        ASSERT_GE(canvas.calls.size(), 2u);
        // The last alpha is worked out from the slider's final value with the same cut, so no
        // pixel-to-value mapping is written into the test.
        const int last = static_cast<int>(bar->getAlphaSlider()->getValue() * 255.0f);
        EXPECT_GT(last, 51);
        // Only the last two calls are checked exactly: a preview, then a commit of the same alpha.
        const Calls ending(canvas.calls.end() - 2, canvas.calls.end());
        EXPECT_EQ(ending, (Calls{Alpha(last, false), Alpha(last, true)})) << "released at " << releasedAt;
        // Every call before the final commit must be a preview.
        for (size_t i = 0; i + 1 < canvas.calls.size(); ++i)
            EXPECT_NE(canvas.calls[i].find(" false"), std::string::npos) << canvas.calls[i];
    }
}

// Every alpha the canvas view reports shows on the slider and comes back unchanged.
TEST_F(LayerPosBarTest, EveryAlphaComesBackExactlyAndANegativeAnswerChangesNothing) {
    // All 256 alphas in turn: each refresh asks the view once, then previews that same alpha, so
    // no value may shift on its way into the slider's value and back through the cut.
    for (int alpha = 0; alpha <= 255; ++alpha) {
        canvas.layerAlpha = alpha;
        canvas.calls.clear();
        bar->refreshLayerAlpha(nullptr);
        ASSERT_EQ(canvas.calls, (Calls{"LayerPos_GetAlpha", Alpha(alpha, false)})) << alpha;
    }
    // A refresh to 100 first gives the slider a known value to compare against once the negative
    // answer comes in.
    canvas.layerAlpha = 100;
    bar->refreshLayerAlpha(nullptr);
    const float before = bar->getAlphaSlider()->getValue();
    canvas.layerAlpha = -1;
    canvas.calls.clear();
    bar->refreshLayerAlpha(nullptr);
    EXPECT_EQ(canvas.calls, Calls{"LayerPos_GetAlpha"}) << "no active layer: the layer is left alone";
    EXPECT_EQ(bar->getAlphaSlider()->getValue(), before);
}

// The first tap turns the switch on and leaves it highlighted; the second turns both off. Each
// flip sends the new state to the view once.
TEST_F(LayerPosBarTest, TheSwitchFlipsWithEachTouchItsHighlightShowingTheState) {
    CCControlButton* toggle = bar->getAutoSelectButton();
    const CCPoint at = toggle->convertToWorldSpace(
        CCPoint(toggle->getContentSize().width / 2, toggle->getContentSize().height / 2));
    Tap(at);
    EXPECT_TRUE(bar->isAutoSelectLayer());
    EXPECT_TRUE(toggle->isHighlighted()) << "on: highlighted after the touch ended";
    Tap(at);
    EXPECT_FALSE(bar->isAutoSelectLayer());
    EXPECT_FALSE(toggle->isHighlighted());
    EXPECT_EQ(canvas.calls,
              (Calls{"LayerPos_EnableAutoSlectLayer true", "LayerPos_EnableAutoSlectLayer false"}));
}

TEST_F(LayerPosBarTest, ItsControlsStandWhereTheLayoutPutsThem) {
    // Both controls share this height in the 44-point bar.
    const float y = 23;
    EXPECT_EQ(Pt(bar->getAutoSelectButton()->getPosition()), Pt(CCPoint(160, y)));
    EXPECT_EQ(Pt(bar->getAutoSelectButton()->getAnchorPoint()), Pt(CCPoint(0, 0.5f)));
    EXPECT_EQ(bar->getAutoSelectButton()->getTouchPriority(), -10);
    EXPECT_EQ(Pt(bar->getAlphaSlider()->getPosition()), Pt(CCPoint(480, y)));
    EXPECT_EQ(bar->getAlphaSlider()->getTouchPriority(), -12);
    EXPECT_FLOAT_EQ(bar->getAlphaSlider()->getValue(), 0) << "the alpha shows only after a refresh";
    CCSprite* track = bar->getAlphaSlider()->getBackgroundSprite();
    // The track is scaled by 1.5 in x, and its content width is widened by the same factor over
    // its texture width.
    EXPECT_FLOAT_EQ(track->getScaleX(), 1.5f);
    EXPECT_FLOAT_EQ(track->getContentSize().width, 1.5f * track->getTextureRect().size.width);
    EXPECT_TRUE(canvas.calls.empty()) << "the layout asks nothing of the canvas view";

    // Without the services the bar only changes itself.
    LayerPosBar* alone = LayerPosBar::create();
    // This bar is never given a view and never joins the root. The switch handler, a slider change
    // and a refresh must all go through without one, and the switch still turns on.
    alone->setContentSize(CCSize(600, 44));
    alone->checkAutoSelectLayer(nullptr, CCControlEventTouchUpInside);
    alone->getAlphaSlider()->setValue(1);
    alone->refreshLayerAlpha(nullptr);
    EXPECT_TRUE(alone->isAutoSelectLayer());
}

} // namespace
