// The text advanced features panel over the recording canvas services: each control writes exactly its
// one field of the whole record; the mode pair shows one group of controls; the sliders preview while they
// move and record one change on release; the advanced values posted by the canvas view are shown without
// writing, and the panel writes again 15 ticks after the first post.
#include "text_panels_support.h"

#include "editor/panels/TextAdvancedFeaturesPanel.h"
#include "platform/scene/CCBool.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCControlSwitch.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCScene.h"

#include <algorithm>
#include <limits>

using namespace cocos2d;
using namespace cocos2d::extension;
using test_support::SceneClock;
using Panel = TextAdvancedFeaturesPanel;

namespace text_panels_test {
namespace {

// The panel's size; the layout test divides the height below the title bar into quarters.
constexpr float kPanelWidth = 260, kPanelHeight = 190;
// The tags of the outline group and the wrap group, in the order Visible reports them.
const int kOutline[] = {201, 202, 203, 204, 207, 208, 215, 216};
const int kWrap[] = {209, 210, 211, 212};

// The complete set of seven keys the canvas view posts. Its values differ from the panel's
// defaults, so a post that is taken shows up in the controls and labels.
CCDictionary* Advanced(int mode, bool edge, float lineSpacing = 1.5f) {
    CCDictionary* values = CCDictionary::create();
    values->setObject(CCFloat::create(2.5f), "edgeScale");
    values->setObject(CCFloat::create(1.25f), "edgeLineWidth");
    values->setObject(CCBool::create(edge), "edgeEnabled");
    values->setObject(CCBool::create(true), "edgeFilled");
    values->setObject(CCInteger::create(mode), "textMode");
    values->setObject(CCFloat::create(lineSpacing), "lineSpacing");
    values->setObject(CCInteger::create(640), "lineWidth");
    return values;
}

class TextAdvancedPanelTest : public TextPanelsFixture {
protected:
    void SetUp() override {
        panel = Panel::create();
        // Retained so the panel survives the removeFromParent in TearDown until it is released.
        panel->retain();
        panel->SetView(&view);
        panel->setContentSize(CCSize(kPanelWidth, kPanelHeight));
        scene()->addChild(panel);
    }
    void TearDown() override {
        panel->removeFromParent();
        panel->release();
        TextPanelsFixture::TearDown();
    }
    CCControlSlider* Slider(int tag) const {
        // Null when no child has the tag or the child is of another type.
        return dynamic_cast<CCControlSlider*>(panel->getChildByTag(tag));
    }
    CCControlSwitch* Switch(int tag) const {
        return dynamic_cast<CCControlSwitch*>(panel->getChildByTag(tag));
    }
    CCControlButton* Mode(int tag) const { return dynamic_cast<CCControlButton*>(panel->getChildByTag(tag)); }
    // The tags of the two groups that are visible.
    std::vector<int> Visible() const {
        std::vector<int> shown;
        for (int tag : kOutline)
            if (panel->getChildByTag(tag)->isVisible()) shown.push_back(tag);
        for (int tag : kWrap)
            if (panel->getChildByTag(tag)->isVisible()) shown.push_back(tag);
        return shown;
    }
    // A slider set to `value` while dragged, then released on it.
    static void Release(CCControlSlider* slider, float value) {
        slider->setValue(value);
        // Setting the value alone only previews; the release event is what records the change.
        slider->sendActionsForControlEvents(CCControlEventTouchUpInside);
    }
    void Drag(CCControlSlider* slider, float to) {
        // Drags from the thumb's current place to the target in 4 moves, as a pointer would.
        touches().drag(OnSlider(slider, slider->getValue()), OnSlider(slider, to), 4);
    }

    Panel* panel = nullptr;
};

TEST_F(TextAdvancedPanelTest, EachControlWritesExactlyItsOneFieldOfTheWholeRecord) {
    // A field with a set value makes any write that dropped or reset the rest of the record show
    // as an extra change.
    view.textFormat.BPx2 = 123.5f; // a field no control touches, written back as read
    view.textFormat.LineW = 100;
    const struct {
        const char* control;
        std::function<void()> act;
        const char* change;
    } cases[] = {
        {"outline on", [&] { Tap(Switch(Panel::kTagEdgeSwitch)); }, "bEdge=1"},
        {"filled on", [&] { Tap(Switch(Panel::kTagFilledSwitch)); }, "bEFilled=1"},
        {"outline off", [&] { Tap(Switch(Panel::kTagEdgeSwitch)); }, "bEdge=0"},
        {"outline scale", [&] { Release(Slider(Panel::kTagScaleSlider), 2.5f); }, "EScale=2.5"},
        {"outline width", [&] { Release(Slider(Panel::kTagLineWidthSlider), 0.75f); }, "EWidth=0.75"},
        {"wrapped", [&] { Tap(Mode(Panel::kTagWrapped)); }, "TxtMode=1"},
        {"wrap width", [&] { Release(Slider(Panel::kTagWrapWidthSlider), 400.7f); }, "LineW=400"},
        {"line spacing", [&] { Release(Slider(Panel::kTagLineSpacingSlider), 1.75f); }, "LineS=1.75"},
        {"one line", [&] { Tap(Mode(Panel::kTagOneLine)); }, "TxtMode=0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        const DRAWING_TEXT_FORMAT before = view.textFormat;
        view.calls.clear();
        view.writtenFormats.clear();
        c.act();
        ASSERT_FALSE(view.writtenFormats.empty());
        // Compares field by field with the last record written; exactly the one named field may
        // differ.
        EXPECT_EQ(Changes(before, view.writtenFormats.back()), std::vector<std::string>{c.change});
        // A final write passes true; the previews in other tests pass false.
        EXPECT_EQ(Writes().back(), "setLayerTextDrawingFormat true");
    }
}

TEST_F(TextAdvancedPanelTest, TheWrappedModeShowsTheWrapGroupOnlyAndRecordsOneChange) {
    EXPECT_EQ(Visible(), std::vector<int>(std::begin(kOutline), std::end(kOutline)));
    EXPECT_TRUE(Mode(Panel::kTagOneLine)->isHighlighted());
    Tap(Mode(Panel::kTagWrapped));
    EXPECT_EQ(Visible(), std::vector<int>(std::begin(kWrap), std::end(kWrap)));
    EXPECT_FALSE(Mode(Panel::kTagOneLine)->isHighlighted());
    EXPECT_TRUE(Mode(Panel::kTagWrapped)->isHighlighted());
    EXPECT_EQ(Writes(), std::vector<std::string>{"setLayerTextDrawingFormat true"});
    EXPECT_EQ(view.textFormat.TxtMode, 1);
}

TEST_F(TextAdvancedPanelTest, SlidersPreviewWhileMovingAndTheirLabelsTakeTheWrittenFormAtTheFirstChange) {
    EXPECT_EQ(LabelText(panel, Panel::kTagScaleLabel), "Edge Scale: 1.0");
    EXPECT_EQ(LabelText(panel, Panel::kTagLineWidthLabel), "Edge Line: 2.0");
    EXPECT_EQ(LabelText(panel, Panel::kTagWrapWidthLabel), "lIWidth: 80");
    EXPECT_EQ(LabelText(panel, Panel::kTagLineSpacingLabel), "LISpacing: 1");

    Drag(Slider(Panel::kTagScaleSlider), 2.5f);
    std::vector<std::string> writes = Writes();
    ASSERT_GE(writes.size(), 3u);
    // The drag writes several previews but commits once, at the end.
    EXPECT_EQ(std::count(writes.begin(), writes.end(), "setLayerTextDrawingFormat true"), 1);
    EXPECT_EQ(writes.back(), "setLayerTextDrawingFormat true");
    char expected[32];
    // After the first change the label switches to the written form, showing the value to two
    // decimals.
    std::snprintf(expected, sizeof expected, "EdgeScale: %0.2f", Slider(Panel::kTagScaleSlider)->getValue());
    EXPECT_EQ(LabelText(panel, Panel::kTagScaleLabel), expected);
    EXPECT_NEAR(view.textFormat.EScale, 2.5f, 0.05f);

    Tap(Mode(Panel::kTagWrapped));
    view.calls.clear();
    // The wrap width label shows 400.7 as 400.
    Slider(Panel::kTagWrapWidthSlider)->setValue(400.7f);
    EXPECT_EQ(LabelText(panel, Panel::kTagWrapWidthLabel), "LIWidth: 400");
    // A preview reads the record and writes it back without committing.
    EXPECT_EQ(view.calls,
              (std::vector<std::string>{"getLayerTextDrawingFormat -1", "setLayerTextDrawingFormat false"}));
    Slider(Panel::kTagLineSpacingSlider)->setValue(0.5f);
    EXPECT_EQ(LabelText(panel, Panel::kTagLineSpacingLabel), "LISpacing: 0.50");
    Slider(Panel::kTagLineWidthSlider)->setValue(2.5f);
    EXPECT_EQ(LabelText(panel, Panel::kTagLineWidthLabel), "EdgeWidth: 2.50");
}

TEST_F(TextAdvancedPanelTest, APostedFormatIsShownWithoutWritingAndThePanelWritesAgainFifteenTicksLater) {
    // The post is shown in the controls even for the hidden outline group, and the labels take the
    // two-decimal form.
    panel->setAdvancedDrawingFormat(Advanced(1, true));
    EXPECT_EQ(Visible(), std::vector<int>(std::begin(kWrap), std::end(kWrap)));
    EXPECT_TRUE(Switch(Panel::kTagEdgeSwitch)->isOn()) << "set while hidden";
    EXPECT_TRUE(Switch(Panel::kTagFilledSwitch)->isOn());
    EXPECT_EQ(Slider(Panel::kTagScaleSlider)->getValue(), 2.5f);
    EXPECT_EQ(LabelText(panel, Panel::kTagScaleLabel), "EdgeScale: 2.50");
    EXPECT_EQ(LabelText(panel, Panel::kTagLineWidthLabel), "EdgeWidth: 1.25");
    EXPECT_EQ(LabelText(panel, Panel::kTagWrapWidthLabel), "LIWidth: 640");
    EXPECT_EQ(LabelText(panel, Panel::kTagLineSpacingLabel), "LISpacing: 1.50");
    EXPECT_TRUE(Writes().empty());

    SceneClock::tick(10);
    // The quiet period is counted from the first post, so a second post does not extend it.
    panel->setAdvancedDrawingFormat(Advanced(1, true, 0.5f)); // does not put the end off
    SceneClock::tick(4);                                      // 14 ticks after the first post
    Drag(Slider(Panel::kTagWrapWidthSlider), 800);
    Tap(Mode(Panel::kTagOneLine));
    // Inside the quiet period the controls still move but nothing is written.
    Tap(Switch(Panel::kTagEdgeSwitch));
    EXPECT_TRUE(Writes().empty());
    EXPECT_FALSE(Switch(Panel::kTagEdgeSwitch)->isOn()) << "the control moves";
    SceneClock::tick(1);
    EXPECT_TRUE(panel->canBePostNotification());
    // The switch was turned off above, so this tap turns outline on.
    Tap(Switch(Panel::kTagEdgeSwitch));
    EXPECT_EQ(Writes(), std::vector<std::string>{"setLayerTextDrawingFormat true"});
    EXPECT_EQ(view.textFormat.bEdge, 1);
}

TEST_F(TextAdvancedPanelTest, APostMissingAKeyOrHoldingANumberThatIsNotANumberIsIgnoredWhole) {
    for (const char* key : {"edgeScale", "edgeLineWidth", "edgeEnabled", "edgeFilled", "textMode",
                            "lineSpacing", "lineWidth"}) {
        SCOPED_TRACE(key);
        CCDictionary* values = Advanced(1, true);
        // A post missing any one key is ignored whole.
        values->removeObjectForKey(key);
        panel->setAdvancedDrawingFormat(values);
    }
    // An infinite line spacing is ignored whole, as is an integer where a flag is expected.
    panel->setAdvancedDrawingFormat(Advanced(1, true, std::numeric_limits<float>::infinity()));
    CCDictionary* wrongType = Advanced(1, true);
    wrongType->setObject(CCInteger::create(1), "edgeEnabled");
    panel->setAdvancedDrawingFormat(wrongType);
    // A post that is ignored does not start the quiet period either.
    EXPECT_TRUE(panel->canBePostNotification());
    EXPECT_EQ(Visible(), std::vector<int>(std::begin(kOutline), std::end(kOutline)));
    EXPECT_FALSE(Switch(Panel::kTagEdgeSwitch)->isOn());
    EXPECT_EQ(Slider(Panel::kTagScaleSlider)->getValue(), 1.0f);
    EXPECT_EQ(LabelText(panel, Panel::kTagScaleLabel), "Edge Scale: 1.0");
    EXPECT_TRUE(view.calls.empty());

    // A panel that has not been laid out ignores a post without starting the quiet period.
    Panel* bare = Panel::create();
    bare->setAdvancedDrawingFormat(Advanced(1, true));
    EXPECT_TRUE(bare->canBePostNotification()) << "before its layout";
}

TEST_F(TextAdvancedPanelTest, TheLayoutPutsFourRowsUnderTheTitleBar) {
    // f is a quarter of the height below the title bar. The outline group fills rows at 2.5f, 1.5f
    // and 0.5f, and the wrap group sits at 2f and f + 4.
    const float f = (kPanelHeight - panel->getPanelBarHeight()) / 4;
    const struct {
        int tag;
        float x, y;
    } items[] = {{201, 35, 2.5f * f},      {215, 80, 2.5f * f},  {202, 148, 2.5f * f},
                 {216, 198, 2.5f * f},     {203, 20, 1.5f * f},  {207, 175, 1.5f * f},
                 {204, 20, 0.5f * f},      {208, 175, 0.5f * f}, {217, 90, 3.5f * f - 4},
                 {218, 185, 3.5f * f - 4}, {211, 20, 2 * f},     {209, 175, 2 * f},
                 {212, 20, f + 4},         {210, 175, f + 4}};
    for (const auto& item : items) {
        CCNode* node = panel->getChildByTag(item.tag);
        ASSERT_NE(node, nullptr) << item.tag;
        EXPECT_FLOAT_EQ(node->getPosition().x, item.x) << item.tag;
        EXPECT_FLOAT_EQ(node->getPosition().y, item.y) << item.tag;
    }
    // The defaults before any post: wrap width 400 out of 1000, outline width up to 3, outline
    // off.
    EXPECT_EQ(Slider(Panel::kTagWrapWidthSlider)->getValue(), 400);
    EXPECT_EQ(Slider(Panel::kTagWrapWidthSlider)->getMaximumValue(), 1000);
    EXPECT_EQ(Slider(Panel::kTagLineWidthSlider)->getMaximumValue(), 3);
    EXPECT_FALSE(Switch(Panel::kTagEdgeSwitch)->isOn());
    EXPECT_EQ(panel->getClassName(), "TextAdvancedFeaturesPanel");
    // Laying out the panel neither reads nor writes the record.
    EXPECT_TRUE(view.calls.empty());
}

} // namespace
} // namespace text_panels_test
