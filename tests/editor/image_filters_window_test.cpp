// The image filter bar and the filter list drawn in a real window and read back where their layout puts
// each part, with pictures of one distinctive colour each under the names they load: the combo box and
// its button, the slider's thumb at its value, a colour button in the colour the canvas view posted; the
// list's chosen row in blue between plain white rows, and nothing there once the list closed itself.
#include "window_test.h"

#include "editor/panels/ImageFiltersBar.h"
#include "editor/panels/ImageFiltersNamePanel.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCScene.h"
#include "platform/scene/CCSprite.h"
#include "support/resource_override.h"
#include "support/scene_window.h"

#include <gtest/gtest.h>

#include <string>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::SameColour;
using test_support::SceneClock;
using test_support::SceneWindow;

const QColor kBlack(0, 0, 0);
const QColor kWhite(255, 255, 255);
const QColor kBarNavy(0, 0, 128);
const QColor kComboYellow(255, 255, 0);
const QColor kComboButtonCyan(0, 255, 255);
const QColor kTrackGreen(0, 255, 0);
const QColor kThumbMagenta(255, 0, 255);
const QColor kPostedOrange(255, 128, 0);
const QColor kChosenBlue(0, 0, 255);

using test_support::Rgba;

// A window of 800 x 200 points: the director's visible width 800 gives columns of (800 - 239) / 9.
class ImageFiltersWindow : public editor_window_test::SizedWindowTest<800, 200> {};

// Pictures of one colour each under the names the bar and the list load, in a window `Width` points wide.
template <int Width> class ImageFiltersPictures : public editor_window_test::SizedWindowTest<Width, 200> {
protected:
    void SetUp() override {
        editor_window_test::SizedWindowTest<Width, 200>::SetUp();
        resources.addPicture("property_bg.png", 10, 20, Rgba(kBarNavy));
        resources.addPicture("tool_image.png", 20, 20, Rgba(kWhite));
        resources.addPicture("image_combox_bg.png", 20, 24, Rgba(kComboYellow));
        resources.addPicture("image_combox_btn.png", 25, 24, Rgba(kComboButtonCyan));
        resources.addPicture("property_sliderTrack.png", 50, 10, Rgba(kTrackGreen));
        resources.addPicture("property_sliderThumb.png", 10, 20, Rgba(kThumbMagenta));
        resources.addPicture("text_fontColor.png", 20, 20, Rgba(kWhite));
        resources.addPicture("cipanel_content.png", 16, 16, Rgba(kWhite));
    }

    test_support::TemporaryResources resources;
};
using ImageFiltersWindowTest = ImageFiltersPictures<800>;
// 1024 points wide: parameter columns of (1024 - 239) / 9 = 87.2 points, narrower than the longer names.
using ImageFiltersWideWindowTest = ImageFiltersPictures<1024>;

TEST_F(ImageFiltersWindowTest, TheBarShowsItsComboBoxASliderAtItsValueAndAColourButtonInItsColour) {
    ImageFiltersBar* bar = ImageFiltersBar::create();
    bar->setContentSize(CCSize(800, 50));
    bar->setPosition(CCPoint(0, 150)); // items on y = 176
    window.scene()->addChild(bar);
    int mono = -1;
    VLD_GetAlgorithmFromName("MonoChrome", mono); // intensity 0 to 2, then the filter colour
    ASSERT_GE(mono, 0);
    auto* values = CCDictionary::create();
    values->setObject(CCInteger::create(mono), "index");
    values->setObject(CCFloat::create(1.5f), "paramIndex0");
    values->setObject(CCInteger::create(255), "paramIndex1Red");
    values->setObject(CCInteger::create(128), "paramIndex1Green");
    values->setObject(CCInteger::create(0), "paramIndex1Blue");
    bar->setImageFiltersBar(values);
    const QImage image = Draw("image_filters_bar.png");

    const float d = (800 - 239) / 9.0f;
    // The container's lower left corner is at (239, 1) in the bar, (239, 151) in the window.
    const float left = 239, bottom = 151;
    EXPECT_TRUE(Shows(image, 30.5f, 176.5f, kWhite));                  // the tool's icon
    EXPECT_TRUE(Shows(image, 75 + 150.5f - 30, 176.5f, kComboYellow)); // right of the name
    EXPECT_TRUE(Shows(image, 76.5f, 186.5f, kComboYellow));
    EXPECT_TRUE(Shows(image, 73.5f, 176.5f, kBarNavy));
    EXPECT_TRUE(Shows(image, 226.5f, 177.5f, kComboButtonCyan));
    EXPECT_TRUE(Shows(image, 236.5f, 177.5f, kComboButtonCyan));
    EXPECT_TRUE(Shows(image, 242.5f, 177.5f, kBarNavy));
    // The slider from x d / 8 at y H / 3 of the container: its thumb three quarters along the track.
    auto* slider =
        dynamic_cast<CCControlSlider*>(bar->getContainer()->getChildByTag(kTagImageFiltersParamSlider));
    ASSERT_NE(slider, nullptr);
    const float trackLeft = left + d / 8 + (slider->getContentSize().width - 50) / 2;
    const float sliderY = bottom + 50.0f / 3;
    EXPECT_TRUE(Shows(image, trackLeft + 0.75f * 50 + 0.5f, sliderY + 0.5f, kThumbMagenta));
    EXPECT_TRUE(Shows(image, trackLeft + 0.75f * 50 + 0.5f, sliderY + 8.5f, kThumbMagenta));
    EXPECT_TRUE(Shows(image, trackLeft + 10.5f, sliderY + 0.5f, kTrackGreen));
    EXPECT_TRUE(Shows(image, trackLeft + 10.5f, sliderY + 8.5f, kBarNavy));
    // The colour button from x d + d / 2, centred on the item line, in the posted colour.
    const float buttonX = left + d + d / 2;
    EXPECT_TRUE(Shows(image, buttonX + 10.5f, 177.5f, kPostedOrange));
    EXPECT_TRUE(Shows(image, buttonX + 2.5f, 185.5f, kPostedOrange));
    EXPECT_TRUE(Shows(image, buttonX - 2.5f, 168.5f, kBarNavy));
    EXPECT_TRUE(Shows(image, buttonX + 22.5f, 177.5f, kBarNavy));

    // No filter: the controls are gone and the bar shows through.
    values = CCDictionary::create();
    values->setObject(CCInteger::create(-1), "index");
    bar->setImageFiltersBar(values);
    const QImage empty = Draw("image_filters_bar_none.png");
    EXPECT_TRUE(Shows(empty, buttonX + 10.5f, 177.5f, kBarNavy));
    EXPECT_TRUE(Shows(empty, trackLeft + 0.75f * 50 + 0.5f, sliderY + 0.5f, kBarNavy));
    EXPECT_TRUE(Shows(empty, 226.5f, 177.5f, kComboButtonCyan));
}

// The filters of several parameters, whose longer names are wider than their columns: each label's black
// text shows inside its box, and none reaches a column's edge (where the next column's label begins).
TEST_F(ImageFiltersWideWindowTest, EachFiltersLabelsShowInTheirOwnColumns) {
    ImageFiltersBar* bar = ImageFiltersBar::create();
    bar->setContentSize(CCSize(1024, 50));
    bar->setPosition(CCPoint(0, 150));
    window.scene()->addChild(bar);
    const float d = (1024 - 239) / 9.0f;
    const float left = 239, bottom = 151; // the container's lower left corner in the window
    const auto isText = [](const QColor& c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    for (const char* name : {"HalfTone", "CrossHatch", "Levels", "MonoChrome", "BulgeDistortion"}) {
        SCOPED_TRACE(name);
        int filter = -1;
        VLD_GetAlgorithmFromName(name, filter);
        ASSERT_GE(filter, 0);
        auto* values = CCDictionary::create();
        values->setObject(CCInteger::create(filter), "index");
        for (int i = 0; i < VLD_GetParamCount(filter); ++i) // colour buttons in a colour no text has
            for (const char* channel : {"Red", "Green", "Blue"})
                values->setObject(CCInteger::create(255), "paramIndex" + std::to_string(i) + channel);
        bar->setImageFiltersBar(values);
        const QImage image = Draw(std::string("image_filters_bar_") + name + ".png");
        const int count = VLD_GetParamCount(filter);
        for (int i = 0; i < count; ++i) {
            const CCNode* label = bar->getContainer()->getChildByTag(kTagImageFiltersParamLabel + i);
            ASSERT_NE(label, nullptr) << i;
            const CCRect box = label->boundingBox();
            int inside = 0;
            for (float x = box.getMinX() + 0.5f; x < box.getMaxX(); x += 1)
                for (float y = box.getMinY() + 0.5f; y < box.getMaxY(); y += 1)
                    if (isText(SceneWindow::colourAt(image, CCPoint(left + x, bottom + y)))) ++inside;
            EXPECT_GT(inside, 5) << "label " << i << " shows";
        }
        // Two points either side of every column edge, over the bar's height in the window: no text there.
        for (int edge = 1; edge <= count; ++edge) {
            int text = 0;
            for (float dx = -2; dx <= 2; dx += 1)
                for (float y = 0.5f; y < 49; y += 1)
                    if (isText(SceneWindow::colourAt(image, CCPoint(left + edge * d + dx, bottom + y))))
                        ++text;
            EXPECT_EQ(text, 0) << "text at the edge of column " << edge;
        }
    }
}

TEST_F(ImageFiltersWindowTest, TheChosenRowIsBlueUntilTheListClosesItself) {
    ImageFiltersNamePanel* list = ImageFiltersNamePanel::create();
    list->retain();                                 // it leaves its parent by itself
    list->setContentSize(CCSize(200, 23 + 4 * 30)); // four rows under the title bar
    list->setPosition(CCPoint(500, 10));
    window.scene()->addChild(list, 1, 108);
    // Row k spans y 10 + 120 - 30 (k + 1) .. 10 + 120 - 30 k; its right end is clear of the name.
    auto rowY = [](int k) { return 10 + 120 - 30.0f * k - 15 + 0.5f; };
    window.touches().tap(CCPoint(600, rowY(2)));
    const QImage chosen = Draw("image_filters_list.png");
    EXPECT_TRUE(Shows(chosen, 690.5f, rowY(2), kChosenBlue));
    EXPECT_TRUE(Shows(chosen, 690.5f, rowY(1), kWhite));
    EXPECT_TRUE(Shows(chosen, 690.5f, rowY(3), kWhite));
    EXPECT_TRUE(Shows(chosen, 690.5f, rowY(0), kWhite));
    EXPECT_TRUE(Shows(chosen, 495.5f, rowY(2), kBlack));
    // A name in black on white: some dark pixels along row 1's text.
    int dark = 0;
    for (int x = 510; x < 560; ++x)
        if (SceneWindow::colourAt(chosen, CCPoint(x + 0.5f, rowY(1))).lightness() < 100) ++dark;
    EXPECT_GT(dark, 0) << "row 1 shows its name";

    SceneClock::tick(9); // 0.3 s
    ASSERT_EQ(list->getParent(), nullptr);
    const QImage closed = Draw("image_filters_list_closed.png");
    EXPECT_TRUE(Shows(closed, 690.5f, rowY(2), kBlack));
    EXPECT_TRUE(Shows(closed, 690.5f, rowY(1), kBlack));
    list->release();
}

// With the program's own pictures, for a person to look at: the white inside of the colour button takes
// the posted colour, the combo box is white around the filter's name.
TEST_F(ImageFiltersWindow, TheBarAndTheListDrawWithTheProgramsPictures) {
    ImageFiltersBar* bar = ImageFiltersBar::create();
    bar->setContentSize(CCSize(800, 50));
    bar->setPosition(CCPoint(0, 150));
    window.scene()->addChild(bar);
    int mono = -1;
    VLD_GetAlgorithmFromName("MonoChrome", mono);
    auto* values = CCDictionary::create();
    values->setObject(CCInteger::create(mono), "index");
    values->setObject(CCFloat::create(0.5f), "paramIndex0");
    values->setObject(CCInteger::create(255), "paramIndex1Red");
    values->setObject(CCInteger::create(128), "paramIndex1Green");
    values->setObject(CCInteger::create(0), "paramIndex1Blue");
    bar->setImageFiltersBar(values);
    ImageFiltersNamePanel* list = ImageFiltersNamePanel::create();
    list->setContentSize(CCSize(200, 23 + 4 * 30));
    list->setPosition(CCPoint(560, 0)); // its shadow, 77 points wide, stays clear of the bar's parts
    window.scene()->addChild(list, 1, 108);
    const QImage image = Draw("image_filters_own_pictures.png");
    const float buttonX = 239 + 1.5f * (800 - 239) / 9.0f;
    EXPECT_TRUE(Shows(image, buttonX + 10.5f, 177.5f, kPostedOrange));
    EXPECT_TRUE(Shows(image, 195.5f, 176.5f, kWhite));
    EXPECT_TRUE(Shows(image, 710.5f, 120 - 45 + 0.5f, kWhite));
}

} // namespace
