// The transform and layer position bars' sliders, whose track picture is drawn half as wide again: the
// fill is drawn from the track's left end to the thumb, within the track, at every value up to the
// maximum (past two thirds it used to run on beyond the track's end).
#include "editor/kit/CCMyControlSlider.h"
#include "editor/panels/LayerPosBar.h"
#include "editor/panels/TransformBar.h"
#include "platform/scene/CCAffineTransform.h"
#include "platform/scene/CCSprite.h"
#include "support/canvas_services_fake.h"
#include "support/panel_fixture.h"

#include <gtest/gtest.h>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

// What a sprite draws (its texture rectangle), in its parent's space.
CCRect Drawn(const CCSprite* sprite) {
    const CCSize size = sprite->getTextureRect().size;
    return CCRectApplyAffineTransform(CCRect(0, 0, size.width, size.height), sprite->nodeToParentTransform());
}

class StretchedSliderTest : public test_support::PanelFixture {
protected:
    test_support::CanvasServicesFake canvas;
};

TEST_F(StretchedSliderTest, TheFillEndsAtTheThumbWithinTheTrack) {
    TransformBar* transform = TransformBar::create();
    transform->SetView(&canvas);
    transform->setContentSize(CCSize(840, 44));
    root->addChild(transform);
    LayerPosBar* layers = LayerPosBar::create();
    layers->SetView(&canvas);
    layers->setContentSize(CCSize(600, 44));
    root->addChild(layers);
    const struct {
        const char* bar;
        CCControlSlider* slider;
    } cases[] = {{"transform", transform->getAngleSlider()}, {"layer position", layers->getAlphaSlider()}};
    for (const auto& c : cases) {
        ASSERT_NE(c.slider, nullptr) << c.bar;
        const float low = c.slider->getMinimumValue(), high = c.slider->getMaximumValue();
        for (const float fraction : {0.0f, 0.25f, 0.5f, 0.7f, 0.9f, 1.0f}) {
            SCOPED_TRACE(std::string(c.bar) + " at " + std::to_string(fraction));
            c.slider->setValue(low + fraction * (high - low));
            const CCRect track = Drawn(c.slider->getBackgroundSprite());
            const CCRect fill = Drawn(c.slider->getProgressSprite());
            EXPECT_GT(track.size.width, 0);
            EXPECT_NEAR(fill.getMinX(), track.getMinX(), 0.01f);
            EXPECT_NEAR(fill.getMaxX(), track.getMinX() + fraction * track.size.width, 0.01f);
            EXPECT_NEAR(fill.getMaxX(), c.slider->getThumbSprite()->getPositionX(), 0.01f) << "at the thumb";
            EXPECT_LE(fill.getMaxX(), track.getMaxX() + 0.01f) << "within the track";
        }
    }
}

} // namespace
