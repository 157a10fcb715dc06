// The image filter bar and the filter list over the recording canvas services: the bar's controls for the
// engine's filters and for a catalogue with a type the engine lacks, a slider's previews and its one
// commit, a colour picked coming back (and ignored once its parameter is no longer a colour), the combo
// button's request; the list's rows from the catalogue, a choice handed on and the panel's close 0.3 s
// later in ticks, a close left pending when the panel is hidden, recycled rows.
#include "editor/host/editor_notifications.h"
#include "editor/kit/ColorPanelMac.h"
#include "editor/panels/ImageFiltersBar.h"
#include "editor/panels/ImageFiltersNamePanel.h"
#include "editor_test_text.h"
#include "platform/scene/CCControlButton.h"
#include "platform/scene/CCControlSlider.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCLabelTTF.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCScale9Sprite.h"
#include "platform/scene/CCScene.h"
#include "support/bridge_recorder.h"
#include "support/canvas_services_fake.h"
#include "support/platform_panels_double.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

using namespace cocos2d;
using namespace cocos2d::extension;

namespace {

using test_support::SceneClock;

using editor_test::Pt;
using editor_test::Rgb;

// index stays -1 when the engine does not set it for the name, so callers assert it is not
// negative before using it.
int EngineIndex(const char* name) {
    int index = -1;
    VLD_GetAlgorithmFromName(name, index);
    return index;
}

// Value-initialisation zeroes the struct, so strncpy copying at most size - 1 bytes leaves the
// name terminated. Only a float gets a range and default; every other type, the reserved one
// included, gets the colour default 0x00336699.
UNI_VARIABLE Param(const char* name, int type, float low = 0, float high = 1, float initial = 0) {
    UNI_VARIABLE info{};
    std::strncpy(info.szName, name, sizeof info.szName - 1);
    info.nType = type;
    info.nValidMask = 7;
    if (type == PARAM_TYPE_FLOAT) {
        info.varMin.fValue = low;
        info.varMax.fValue = high;
        info.varDefault.fValue = initial;
    } else {
        info.varDefault.uColor = 0x00336699;
    }
    return info;
}

// A catalogue with what the engine's lacks: a parameter type without a control, a colour at index 2.
class TestCatalogue : public ImageFilterCatalogue {
public:
    // One entry: the name the list and bar show, and its parameters in index order.
    struct Filter {
        std::string name;
        std::vector<UNI_VARIABLE> params;
    };
    // Index 0 has no parameters; 1 has a float from -1 to 1 and an RGB colour; 2 has a float from
    // 0 to 4 defaulting to 2, a reserved type at 1 and an RGBA colour at 2; 3 has two floats; 4
    // has a float and an RGBA colour at 1.
    std::vector<Filter> filters = {
        {"Plain", {}},
        {"Tinted", {Param("amount", PARAM_TYPE_FLOAT, -1, 1), Param("tint", PARAM_TYPE_RGB)}},
        {"Mixed",
         {Param("amount", PARAM_TYPE_FLOAT, 0, 4, 2), Param("reserved", PARAM_TYPE_RESERVED),
          Param("edge", PARAM_TYPE_RGBA)}},
        {"Twofloats", {Param("first", PARAM_TYPE_FLOAT), Param("second", PARAM_TYPE_FLOAT)}},
        {"Tinted2", {Param("gain", PARAM_TYPE_FLOAT), Param("colour", PARAM_TYPE_RGBA)}},
    };
    // Each query range-checks its index: a bad filter gives an empty name, a count of -1 and a
    // zeroed parameter.
    int count() const override { return int(filters.size()); }
    std::string name(int index) const override { return valid(index) ? filters[size_t(index)].name : ""; }
    int paramCount(int index) const override {
        return valid(index) ? int(filters[size_t(index)].params.size()) : -1;
    }
    UNI_VARIABLE paramInfo(int index, int param) const override {
        // paramCount checks the filter index again, so a bad filter or a bad parameter index both
        // give a zeroed parameter.
        if (!valid(index) || param < 0 || param >= paramCount(index)) return UNI_VARIABLE{};
        return filters[size_t(index)].params[size_t(param)];
    }

private:
    bool valid(int index) const { return index >= 0 && index < count(); }
};

// The values the canvas view posts: "index", then per parameter a float or a colour's bytes.
struct Posted {
    int index;
    std::vector<std::pair<int, float>> floats;
    std::vector<std::pair<int, ccColor3B>> colours;
};

// Builds the dictionary the bar reads. For example, a colour at parameter 2 becomes
// "paramIndex2Red", "paramIndex2Green" and "paramIndex2Blue" as integers, and a float at 0 becomes
// "paramIndex0". Parameters left out are absent, so the bar must fall back to defaults.
CCDictionary* Values(const Posted& posted) {
    auto* values = CCDictionary::create();
    values->setObject(CCInteger::create(posted.index), "index");
    for (const auto& [i, v] : posted.floats)
        values->setObject(CCFloat::create(v), "paramIndex" + std::to_string(i));
    for (const auto& [i, c] : posted.colours) {
        const std::string key = "paramIndex" + std::to_string(i);
        values->setObject(CCInteger::create(c.r), key + "Red");
        values->setObject(CCInteger::create(c.g), key + "Green");
        values->setObject(CCInteger::create(c.b), key + "Blue");
    }
    return values;
}

// The shape of a colour pick as the bar receives it: the three channels and the index of the
// parameter the pick is for.
CCDictionary* Picked(int r, int g, int b, int param) {
    auto* values = CCDictionary::create();
    values->setObject(CCInteger::create(r), "red");
    values->setObject(CCInteger::create(g), "green");
    values->setObject(CCInteger::create(b), "blue");
    values->setObject(CCInteger::create(param), "paramIndex");
    return values;
}

// A bar of 1024 x 50 across a scene of 1024 x 300 (the director's visible width 1024): columns of
// d = (1024 - 239) / 9 points in a container whose left edge lies at x0 + 179 = 239.
class ImageFiltersBarTest : public ::testing::Test {
protected:
    static constexpr float kBarWidth = 1024, kBarHeight = 50;
    // With the container starting 239 points in, the remaining 785 points are cut into nine
    // columns of about 87.2 points.
    static constexpr float kColumn = (1024.0f - 239.0f) / 9;

    // The bar is retained so it survives removeFromParent in TearDown until the matching release;
    // SetView routes its writes to the fake, which records them as text in services.calls.
    void SetUp() override {
        bar = ImageFiltersBar::create();
        bar->retain();
        bar->setContentSize(CCSize(kBarWidth, kBarHeight));
        bar->SetView(&services);
        harness.scene()->addChild(bar);
    }
    void TearDown() override {
        bar->removeFromParent();
        bar->release();
    }

    void Show(const Posted& posted) { bar->setImageFiltersBar(Values(posted)); }
    // Controls are looked up in the container by tag, base tag plus parameter index. The
    // dynamic_cast helpers give nullptr when there is no control for that index or it is of
    // another kind.
    CCNode* Control(int tag) const { return bar->getContainer()->getChildByTag(tag); }
    CCControlSlider* Slider(int i) const {
        return dynamic_cast<CCControlSlider*>(Control(kTagImageFiltersParamSlider + i));
    }
    CCControlButton* ColourButton(int i) const {
        return dynamic_cast<CCControlButton*>(Control(kTagImageFiltersParamColor + i));
    }
    // Assumes the name label exists; every layout makes one.
    std::string Name() const {
        return dynamic_cast<CCLabelTTF*>(bar->getChildByTag(kTagImageFiltersName))->getString();
    }
    // Sorted, so a comparison does not depend on the order in which the bar added its controls.
    std::vector<int> ControlTags() const {
        std::vector<int> tags;
        for (CCNode* child : bar->getContainer()->getChildren()) tags.push_back(child->getTag());
        std::sort(tags.begin(), tags.end());
        return tags;
    }
    // A control's centre in the world.
    CCPoint Centre(CCNode* control) const {
        const CCRect box = control->boundingBox();
        return bar->getContainer()->convertToWorldSpace(CCPoint(box.getMidX(), box.getMidY()));
    }
    // rfind at position 0 is a prefix test: only calls beginning with "layerSetFilterParam" count
    // as writes.
    std::vector<std::string> Writes() const {
        std::vector<std::string> writes;
        for (const std::string& call : services.calls)
            if (call.rfind("layerSetFilterParam", 0) == 0) writes.push_back(call);
        return writes;
    }

    test_support::BridgeRecorder bridge;
    test_support::SceneHarness harness{1024, 300};
    test_support::CanvasServicesFake services;
    TestCatalogue catalogue;
    ImageFiltersBar* bar = nullptr;
};

TEST_F(ImageFiltersBarTest, TheComboBoxAndTheContainerStandWhereTheLayoutPutsThem) {
    // 26: the bar's controls sit one point above its middle.
    const float y = kBarHeight / 2 + 1;
    ASSERT_NE(bar->getChildByTag(kTagImageFiltersToolIcon), nullptr);
    EXPECT_EQ(Pt(bar->getChildByTag(kTagImageFiltersToolIcon)->getPosition()), Pt(CCPoint(30, y)));
    auto* combo = dynamic_cast<CCScale9Sprite*>(bar->getChildByTag(kTagImageFiltersComboBackground));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(Pt(combo->getPosition()), Pt(CCPoint(75, y)));
    EXPECT_EQ(combo->getContentSize().width, 164);
    EXPECT_EQ(Pt(combo->getAnchorPoint()), Pt(CCPoint(0, 0.5f)));
    EXPECT_EQ(Name(), "Null");
    EXPECT_EQ(Pt(bar->getChildByTag(kTagImageFiltersName)->getPosition()), Pt(CCPoint(81, y)));
    auto* button = dynamic_cast<CCControlButton*>(bar->getChildByTag(kTagImageFiltersComboButton));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(Pt(button->getPosition()), Pt(CCPoint(226, y + 1)));
    EXPECT_EQ(button->getTouchPriority(), -10);
    EXPECT_EQ(button->getContentSize().width, 25);
    CCNode* container = bar->getContainer();
    // The container spans from x = 239 to the bar's right edge, so its centre is (239 + 1024) / 2
    // = 631.5.
    EXPECT_EQ(Pt(container->getPosition()), Pt(CCPoint((239 + kBarWidth) / 2, y)));
    EXPECT_EQ(container->getContentSize().width, kBarWidth - 239);
    EXPECT_EQ(container->getContentSize().height, kBarHeight);
    EXPECT_EQ(container->getChildrenCount(), 0u);
    // A second layout places the same children.
    const unsigned children = bar->getChildrenCount();
    // At 800 x 40 the container's centre moves to (239 + 800) / 2 = 519.5, and its y to 40 / 2 + 1
    // = 21.
    bar->initUI(800, 40);
    EXPECT_EQ(bar->getChildrenCount(), children);
    EXPECT_EQ(Pt(bar->getContainer()->getPosition()), Pt(CCPoint((239 + 800) / 2.0f, 21)));
}

TEST_F(ImageFiltersBarTest, ASliderForAFloatAndAColourButtonForAColourInTheirColumns) {
    // The engine's monochrome filter: intensity (a float 0 to 2), then the filter colour.
    const int mono = EngineIndex("MonoChrome");
    ASSERT_GE(mono, 0);
    Show({mono, {{0, 1.5f}}, {{1, ccc3(17, 34, 51)}}});
    EXPECT_EQ(bar->getFilterIndex(), mono);
    EXPECT_EQ(Name(), "MonoChrome");
    // Two labels, the slider for parameter 0 and the colour button for parameter 1.
    EXPECT_EQ(ControlTags(), (std::vector<int>{200, 201, 300, 501}));
    auto* label = dynamic_cast<CCLabelTTF*>(Control(200));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getString(), VLD_GetParamInfo(mono, 0).szName);
    EXPECT_EQ(Rgb(label->getColor()), "0,0,0");
    // In a float's column the label and the slider share x = d / 8, about 10.9, at two thirds and
    // one third of the height.
    EXPECT_EQ(Pt(label->getPosition()), Pt(CCPoint(kColumn / 8, 2 * kBarHeight / 3)));
    CCControlSlider* slider = Slider(0);
    ASSERT_NE(slider, nullptr);
    EXPECT_EQ(Pt(slider->getPosition()), Pt(CCPoint(kColumn / 8, kBarHeight / 3)));
    EXPECT_EQ(slider->getTouchPriority(), -10);
    EXPECT_EQ(slider->getMinimumValue(), 0);
    EXPECT_EQ(slider->getMaximumValue(), 2);
    EXPECT_EQ(slider->getValue(), 1.5f);
    // In a colour's column the label sits a quarter column in, about 109.0, and the button,
    // anchored at its left, half a column in, about 130.8.
    EXPECT_EQ(Pt(Control(201)->getPosition()), Pt(CCPoint(kColumn + kColumn / 4, kBarHeight / 2 + 1)));
    CCControlButton* colour = ColourButton(1);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(Pt(colour->getPosition()), Pt(CCPoint(kColumn + kColumn / 2, kBarHeight / 2 + 1)));
    EXPECT_EQ(Pt(colour->getAnchorPoint()), Pt(CCPoint(0, 0.5f)));
    EXPECT_EQ(colour->getZOrder(), 1);
    EXPECT_EQ(Rgb(colour->getBackgroundSprite()->getColor()), "17,34,51");
    // gtest evaluates the streamed message only when the check fails, so front() is read only when
    // the list is not empty.
    EXPECT_TRUE(services.calls.empty()) << "showing values writes none back: " << services.calls.front();

    // "index" -1, then an index no catalogue has: no filter, no controls.
    for (int index : {-1, 4000}) {
        Show({index, {}, {}});
        EXPECT_EQ(Name(), "Null") << index;
        EXPECT_EQ(bar->getContainer()->getChildrenCount(), 0u) << index;
        // An index no catalogue has resets the bar's filter to -1, not to the index posted.
        EXPECT_EQ(bar->getFilterIndex(), -1);
    }
}

// Catalogue filter 2 puts a reserved type at parameter 1: the expected tags have no label and no
// control for it, and parameter 2 keeps its own column.
TEST_F(ImageFiltersBarTest, ATypeWithoutAControlLeavesItsColumnEmptyAndMissingValuesTakeTheDefaults) {
    bar->setCatalogue(&catalogue);
    const struct {
        Posted posted;
        std::vector<int> tags;
        float slider0;
        std::string colour2;
    } cases[] = {
        {{2, {{0, 3.0f}}, {{2, ccc3(255, 128, 0)}}}, {200, 202, 300, 502}, 3.0f, "255,128,0"},
        {{2, {}, {}}, {200, 202, 300, 502}, 2.0f, "153,102,51"}, // 0x00336699 red in the low byte
        {{0, {}, {}}, {}, -1, ""},
    };
    for (const auto& c : cases) {
        Show(c.posted);
        EXPECT_EQ(ControlTags(), c.tags) << c.posted.index;
        if (c.tags.empty()) continue;
        EXPECT_EQ(Slider(0)->getValue(), c.slider0);
        EXPECT_EQ(Rgb(ColourButton(2)->getBackgroundSprite()->getColor()), c.colour2);
        EXPECT_EQ(Pt(ColourButton(2)->getPosition()),
                  Pt(CCPoint(2 * kColumn + kColumn / 2, kBarHeight / 2 + 1)));
    }
    // A dictionary of another kind, or none, shows no filter.
    bar->setImageFiltersBar(CCInteger::create(2));
    EXPECT_EQ(Name(), "Null");
    bar->setImageFiltersBar(nullptr);
    EXPECT_EQ(bar->getContainer()->getChildrenCount(), 0u);
}

TEST_F(ImageFiltersBarTest, ADragPreviewsEveryStepAndCommitsOnceOnReleaseInsideOrOutside) {
    bar->setCatalogue(&catalogue);
    // Catalogue filter 1's amount runs from -1 to 1, so the slider starts at its middle.
    Show({1, {{0, 0.0f}}, {}}); // amount from -1 to 1 at 0
    CCControlSlider* slider = Slider(0);
    ASSERT_NE(slider, nullptr);
    // The slider's position is taken as the left end of its track, and the track's width is read
    // from its background.
    const CCPoint left = bar->getContainer()->convertToWorldSpace(slider->getPosition());
    const float width = slider->getBackgroundSprite()->getContentSize().width;
    const struct {
        const char* name;
        CCPoint end;
    } releases[] = {
        {"inside", CCPoint(left.x + 0.75f * width, left.y)},
        {"outside", CCPoint(left.x + 0.25f * width, left.y + 120)},
    };
    for (const auto& release : releases) {
        services.calls.clear();
        // From the middle to three quarters along, or to one quarter and 120 points above the
        // track, in 4 steps.
        harness.touches().drag(CCPoint(left.x + width / 2, left.y), release.end, 4);
        const std::vector<std::string> writes = Writes();
        ASSERT_GE(writes.size(), 3u) << release.name;
        // Every call the fake recorded during the drag is a parameter write.
        EXPECT_EQ(writes.size(), services.calls.size()) << release.name;
        for (size_t i = 0; i + 1 < writes.size(); ++i) {
            // Each write before the last targets parameter 0 and ends in " false", a preview
            // without a commit.
            EXPECT_EQ(writes[i].rfind("layerSetFilterParam 0 ", 0), 0u) << writes[i];
            EXPECT_NE(writes[i].find(" false"), std::string::npos) << release.name << ": " << writes[i];
        }
        // The release's value arrives as a preview, then once more with the commit.
        const std::string committed = writes.back();
        EXPECT_NE(committed.find(" true"), std::string::npos) << release.name << ": " << committed;
        EXPECT_EQ(std::count_if(writes.begin(), writes.end(),
                                [](const std::string& w) { return w.find(" true") != std::string::npos; }),
                  1)
            << release.name;
        // Cutting " true" off the commit, and the same length off the preview before it (which
        // ends " false"), leaves equal prefixes: the commit repeats the last preview's value.
        EXPECT_EQ(writes[writes.size() - 2].substr(0, committed.size() - 5),
                  committed.substr(0, committed.size() - 5));
        std::ostringstream value;
        // The slider's value is formatted as a default ostream formats a float and must appear in
        // the commit as a separate word.
        value << slider->getValue();
        EXPECT_NE(committed.find(" " + value.str() + " "), std::string::npos) << committed;
    }
    // Events other than the three are not writes.
    services.calls.clear();
    // Touch-down and cancel events reach the handler but write nothing.
    bar->sliderChanged(slider, CCControlEventTouchDown);
    bar->sliderChanged(slider, CCControlEventTouchCancel);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(ImageFiltersBarTest, APickedColourTintsItsButtonAndIsWrittenPackedWithRedLowest) {
    bar->setCatalogue(&catalogue);
    // Catalogue filter 2 has its RGBA colour at parameter 2.
    Show({2, {}, {{2, ccc3(0, 0, 0)}}});
    bar->setImageFiltersBarColorBtn(Picked(255, 128, 0, 2));
    EXPECT_EQ(Rgb(ColourButton(2)->getBackgroundSprite()->getColor()), "255,128,0");
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_NE(Writes()[0].find("layerSetFilterParam 2 "), std::string::npos);
    // Red 255 lands in the low byte and green 128 in the next: 0x000080FF.
    EXPECT_NE(Writes()[0].find(" 0x000080FF true"), std::string::npos) << Writes()[0];
}

// A colour picked in the shared panel after the bar moved on to other controls.
TEST_F(ImageFiltersBarTest, AColourForAParameterThatIsNoLongerAColourIsIgnored) {
    bar->setCatalogue(&catalogue);
    const struct {
        const char* name;
        Posted now;
        int param;
        bool written;
    } cases[] = {
        {"the parameter became a float", {3, {{1, 0.5f}}, {}}, 1, false},
        {"no filter any more", {-1, {}, {}}, 1, false},
        {"a type without a control", {2, {}, {}}, 1, false},
        {"an index past the parameters", {1, {}, {}}, 7, false},
        {"a negative index", {1, {}, {}}, -1, false},
        {"still a colour of another filter", {4, {}, {{1, ccc3(1, 2, 3)}}}, 1, true},
    };
    for (const auto& c : cases) {
        // Each case starts from a colour button for parameter 1, then moves the bar to other
        // controls before the pick arrives.
        Show({1, {}, {{1, ccc3(9, 9, 9)}}}); // the colour button the panel was opened for
        Show(c.now);
        services.calls.clear();
        bar->setImageFiltersBarColorBtn(Picked(200, 100, 50, c.param));
        EXPECT_EQ(Writes().size(), c.written ? 1u : 0u) << c.name;
        if (c.written) {
            EXPECT_NE(Writes()[0].find("layerSetFilterParam 1 "), std::string::npos) << c.name;
        }
        // Only catalogue filter 3 has a slider at 1; the pick must not move it from 0.5.
        if (CCControlSlider* slider = Slider(1)) {
            EXPECT_EQ(slider->getValue(), 0.5f) << c.name;
        }
    }
    // A pick without its index is no pick.
    services.calls.clear();
    // Without "paramIndex" the bar cannot tell which parameter the colour is for, so it writes
    // nothing, and nothing for nullptr either.
    auto* partial = CCDictionary::create();
    partial->setObject(CCInteger::create(10), "red");
    bar->setImageFiltersBarColorBtn(partial);
    bar->setImageFiltersBarColorBtn(nullptr);
    EXPECT_TRUE(services.calls.empty());
}

TEST_F(ImageFiltersBarTest, TwoColourButtonsPressedLeaveOnlyTheSecondBridgeListening) {
    // Records each colour panel the bar shows and the target picks go to, and can make a pick
    // itself.
    test_support::PlatformPanelsDouble panels;
    // The root layer routes the bridge's notification to the bar.
    CCNotificationCenter::sharedNotificationCenter()->addObserver(
        bar, callfuncO_selector(ImageFiltersBar::setImageFiltersBarColorBtn),
        kNotificationSetImageFilterBarColorBtn, nullptr);
    // Five colour parameters give colour buttons at 0 and 1, in separate columns.
    const int levels = EngineIndex("Levels"); // five colour parameters
    ASSERT_GE(levels, 0);
    Show({levels, {}, {}});
    ASSERT_NE(ColourButton(0), nullptr);
    ASSERT_NE(ColourButton(1), nullptr);
    harness.touches().tap(Centre(ColourButton(0)));
    // The target after the first press, kept to compare with the second.
    ui::ColorPanelTarget* first = panels.colorTarget;
    ASSERT_NE(first, nullptr);
    harness.touches().tap(Centre(ColourButton(1)));
    EXPECT_EQ(panels.colorShows, 2);
    ASSERT_NE(bar->getColorPanel(), nullptr);
    // The panel's style names parameter 1, the one pressed last.
    EXPECT_EQ(bar->getColorPanel()->getPanel()->getColorStyle(), kColorPanelTagFilterParam + 1);
    EXPECT_EQ(panels.colorTarget, bar->getColorPanel()->getPanel());
    // 0.5 x 255 = 127.5 is cut to 127, so the write packs green 127 over red 255 as 0x00007FFF.
    panels.pickColor(1.0f, 0.5f, 0.0f);
    ASSERT_EQ(Writes().size(), 1u);
    EXPECT_NE(Writes()[0].find("layerSetFilterParam 1 "), std::string::npos) << Writes()[0];
    EXPECT_NE(Writes()[0].find(" 0x00007FFF true"), std::string::npos) << Writes()[0];
    EXPECT_EQ(Rgb(ColourButton(1)->getBackgroundSprite()->getColor()), "255,127,0");
    // The first button keeps its colour, so the pick reached only the second.
    EXPECT_NE(Rgb(ColourButton(0)->getBackgroundSprite()->getColor()), "255,127,0");
    // The notification centre is shared by all tests, so the observer added above is removed
    // before the bar is freed.
    CCNotificationCenter::sharedNotificationCenter()->removeObserver(bar,
                                                                     kNotificationSetImageFilterBarColorBtn);
}

// Whether two boxes share any area (touching edges do not).
bool Overlap(const CCRect& a, const CCRect& b) {
    // Strict comparisons, so boxes that only share an edge do not overlap.
    return a.getMinX() < b.getMaxX() && b.getMinX() < a.getMaxX() && a.getMinY() < b.getMaxY() &&
           b.getMinY() < a.getMaxY();
}

// Every filter of the engine's catalogue on bars as wide as common screens: each parameter's label shows
// its whole name in its own column (the font smaller where the name is long), clear of the other labels
// and of every control; the sliders reach past their columns on the narrower bars.
TEST(ImageFiltersBarLabels, EachLabelKeepsToItsColumnClearOfTheOtherLabelsAndOfEveryControl) {
    for (const float width : {1024.0f, 1280.0f, 1366.0f, 1440.0f, 1920.0f}) {
        // A harness per width, so the director's visible width matches the bar's.
        test_support::SceneHarness harness{width, 300};
        ImageFiltersBar* bar = ImageFiltersBar::create();
        bar->setContentSize(CCSize(width, 50));
        harness.scene()->addChild(bar);
        // The column width for this bar, as in the fixture's constant.
        const float d = (width - 239) / 9;
        for (int filter = 0; filter < VLD_GetSupportedCount(); ++filter) {
            bar->setImageFiltersBar(Values({filter, {}, {}}));
            SCOPED_TRACE(testing::Message() << width << " points, " << bar->getFilterIndex() << " "
                                            << VLD_GetParamCount(filter) << " parameters");
            std::vector<const CCLabelTTF*> labels;
            std::vector<CCRect> controls;
            // Labels are kept apart from every other control; any child that is not a label counts
            // as a control.
            for (CCNode* child : bar->getContainer()->getChildren()) {
                if (auto* label = dynamic_cast<const CCLabelTTF*>(child))
                    labels.push_back(label);
                else
                    controls.push_back(child->boundingBox());
            }
            // One label per parameter, including parameters without a control.
            ASSERT_EQ(int(labels.size()), VLD_GetParamCount(filter));
            for (const CCLabelTTF* label : labels) {
                // The label's tag minus the label base gives its parameter index and so its
                // column.
                const int i = label->getTag() - kTagImageFiltersParamLabel;
                const CCRect box = label->boundingBox();
                SCOPED_TRACE(label->getString());
                EXPECT_STREQ(label->getString(), VLD_GetParamInfo(filter, i).szName) << "the whole name";
                EXPECT_GE(box.getMinX(), i * d);
                EXPECT_LE(box.getMaxX(), (i + 1) * d);
                EXPECT_GE(box.getMinY(), 0);
                EXPECT_LE(box.getMaxY(), 50);
                // At most 12 points: long names are set smaller, never larger.
                EXPECT_LE(label->getFontSize(), 12);
                for (const CCLabelTTF* other : labels)
                    EXPECT_TRUE(other == label || !Overlap(box, other->boundingBox())) << other->getString();
                for (const CCRect& control : controls)
                    EXPECT_FALSE(Overlap(box, control))
                        << "a control at " << control.getMinX() << ".." << control.getMaxX();
            }
        }
        // The bar was not retained, so the scene's reference is the one dropped here.
        bar->removeFromParent();
    }
}

TEST_F(ImageFiltersBarTest, TheComboButtonAsksForTheFilterList) {
    test_support::NotificationRecorder posts({kNotificationOpenImageFiltersPanel});
    CCNode* button = bar->getChildByTag(kTagImageFiltersComboButton);
    // The button's position is in the bar's space and is converted to world points for the tap.
    harness.touches().tap(bar->convertToWorldSpace(button->getPosition()));
    ASSERT_EQ(posts.count(kNotificationOpenImageFiltersPanel), 1u);
    // The request carries no object, and the bar writes nothing to the canvas for it.
    EXPECT_EQ(posts.entries()[0].object, nullptr);
    EXPECT_TRUE(services.calls.empty());
}

// The list, 200 x 173 (a 23-point title bar over five rows), at (100, 50) in a scene of 400 x 300, under
// a root layer that shows it as the program's root layer does: by adding it.
class ImageFiltersNamePanelTest : public ::testing::Test {
protected:
    // Five 30-point rows under a 23-point title bar: 23 + 150 = 173.
    static constexpr float kX = 100, kY = 50, kWidth = 200, kHeight = 23 + 5 * 30;

    // The panel is retained so it survives being taken off the root layer. Calls recorded while it
    // was added are cleared, so tests see only their own.
    void SetUp() override {
        root = CCLayer::create();
        harness.scene()->addChild(root);
        panel = ImageFiltersNamePanel::create();
        panel->retain();
        panel->setContentSize(CCSize(kWidth, kHeight));
        panel->setPosition(CCPoint(kX, kY));
        panel->SetView(&services);
        root->addChild(panel, 1, 108);
        bridge.clear();
    }
    void TearDown() override {
        panel->removeFromParent();
        panel->release();
    }

    CCTableView* Table() const { return panel->getTableView(); }
    // The count comes from the panel's data-source method, not from the cells the table shows.
    unsigned Rows() const { return panel->numberOfCellsInTableView(Table()); }
    // "(none)" for a row that is not on screen.
    std::string RowName(unsigned idx) const {
        CCTableViewCell* cell = Table()->cellAtIndex(idx);
        auto* label =
            cell ? dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagImageFiltersRowName)) : nullptr;
        return label ? label->getString() : "(none)";
    }
    // The name of row `idx` as the panel makes it.
    std::string MadeRow(unsigned idx) const {
        CCTableViewCell* cell = panel->tableCellAtIndex(Table(), idx);
        return dynamic_cast<CCLabelTTF*>(cell->getChildByTag(kTagImageFiltersRowName))->getString();
    }
    // "background/label" colours of a row shown.
    std::string RowColours(unsigned idx) const {
        CCTableViewCell* cell = Table()->cellAtIndex(idx);
        if (!cell) return "(none)";
        auto* background = dynamic_cast<CCNodeRGBA*>(cell->getChildByTag(kTagImageFiltersRowBackground));
        auto* label = dynamic_cast<CCNodeRGBA*>(cell->getChildByTag(kTagImageFiltersRowName));
        return Rgb(background->getColor()) + "/" + Rgb(label->getColor());
    }
    // The centre of row `idx` in the world while the table is not scrolled.
    CCPoint RowCentre(unsigned idx) const {
        // Rows fill from the top of the 150-point view: row 0's centre is at 50 + 150 - 15 = 185,
        // row 3's at 95.
        return CCPoint(kX + kWidth / 2, kY + (kHeight - 23) - 30 * idx - 15);
    }
    // Row 0 is "Null"; row idx is the engine's filter idx - 1.
    std::string Expected(unsigned idx) const {
        if (idx == 0) return "Null";
        char name[512] = {};
        VLD_GetAlgorithmName(int(idx) - 1, name);
        return name;
    }

    test_support::BridgeRecorder bridge;
    test_support::SceneHarness harness{400, 300};
    test_support::CanvasServicesFake services;
    CCLayer* root = nullptr;
    ImageFiltersNamePanel* panel = nullptr;
};

// Black on white for a plain row; white on blue for a chosen one.
constexpr const char* kPlain = "255,255,255/0,0,0";
constexpr const char* kChosen = "0,0,255/255,255,255";

TEST_F(ImageFiltersNamePanelTest, RowsAreNullThenTheCataloguesNamesReadAtEveryReload) {
    // 19 engine filters plus the "Null" row give 20 rows.
    ASSERT_EQ(VLD_GetSupportedCount(), 19);
    ASSERT_NE(Table(), nullptr);
    EXPECT_EQ(Table()->getTag(), kTagImageFiltersTable);
    EXPECT_EQ(Rows(), 20u);
    EXPECT_EQ(Pt(Table()->getPosition()), Pt(CCPoint(0, 0)));
    EXPECT_EQ(Table()->getViewSize().width, kWidth);
    // The title bar is not part of the table: 173 - 23 = 150, five rows of 30.
    EXPECT_EQ(Table()->getViewSize().height, kHeight - 23);
    EXPECT_EQ(Table()->getVerticalFillOrder(), kCCTableViewFillTopDown);
    for (unsigned idx = 0; idx < 5; ++idx) {
        EXPECT_EQ(RowName(idx), Expected(idx)) << idx;
        EXPECT_EQ(RowColours(idx), kPlain) << idx;
        CCTableViewCell* cell = Table()->cellAtIndex(idx);
        CCNode* label = cell->getChildByTag(kTagImageFiltersRowName);
        EXPECT_EQ(Pt(label->getPosition()), Pt(CCPoint(10, 15)));
        EXPECT_EQ(cell->getChildByTag(kTagImageFiltersRowBackground)->getContentSize().width, kWidth);
    }

    // Cut to two filters: "Null" and two rows follow.
    TestCatalogue catalogue;
    catalogue.filters.resize(2);
    panel->setCatalogue(&catalogue);
    EXPECT_EQ(Rows(), 3u);
    EXPECT_EQ(MadeRow(1), "Plain");
    EXPECT_EQ(MadeRow(2), "Tinted");
    // A rename appears in the next row made without a reload, since names are read when a cell is
    // built.
    catalogue.filters[0].name = "Renamed";
    EXPECT_EQ(MadeRow(1), "Renamed");
    catalogue.filters.pop_back();
    Table()->reloadData();
    EXPECT_EQ(Rows(), 2u);
    catalogue.filters.clear();
    Table()->reloadData();
    // Even an empty catalogue keeps the "Null" row.
    EXPECT_EQ(Rows(), 1u) << "\"Null\" stays";
    // Unhooked before the local catalogue goes out of scope.
    panel->setCatalogue(nullptr);
}

TEST_F(ImageFiltersNamePanelTest, AChoiceIsHandedOnShownChosenAndClosesThePanelNineTicksLater) {
    // Row 0, "Null", is chosen the same way as any filter.
    for (unsigned row : {3u, 0u}) {
        // The previous pass ends with the panel taken off, so it is put back first.
        if (!panel->getParent()) root->addChild(panel, 1, 108);
        services.calls.clear();
        bridge.clear();
        harness.touches().tap(RowCentre(row));
        // One call naming the row's filter, and nothing else.
        ASSERT_EQ(services.calls, std::vector<std::string>{"layerChangeFilter " + Expected(row)}) << row;
        EXPECT_EQ(RowColours(row), kChosen);
        EXPECT_TRUE(panel->isClosePending());
        // 0.3 s: the first tick counts its step, so the ninth tick of 1/30 s is the one.
        SceneClock::tick(8);
        EXPECT_EQ(panel->getParent(), root) << "after 8 ticks (0.267 s)";
        EXPECT_EQ(RowColours(row), kChosen);
        SceneClock::tick(1);
        EXPECT_EQ(panel->getParent(), nullptr) << "after 9 ticks (0.3 s)";
        EXPECT_FALSE(panel->isClosePending());
        for (unsigned idx = 0; idx < 5; ++idx) EXPECT_EQ(RowColours(idx), kPlain) << idx;
        // Closing takes the panel's mouse tracking area away, named by its class.
        const auto removed = bridge.callsTo("removeMouseTrackingArea");
        ASSERT_FALSE(removed.empty()) << "the panel's tracking area goes with it";
        EXPECT_EQ(removed.back().text, ImageFiltersNamePanel::kClassName);
        // Shown again: not closed by anything left over, and its area is announced again.
        bridge.clear();
        root->addChild(panel, 1, 108);
        ASSERT_FALSE(bridge.callsTo("addMouseTrackingArea").empty());
        // Twenty ticks, well past 0.3 s, leave it in place: no close is left over from the earlier
        // choice.
        SceneClock::tick(20);
        EXPECT_EQ(panel->getParent(), root);
        panel->removeFromParent();
    }
}

TEST_F(ImageFiltersNamePanelTest, HiddenBeforeItsCloseThePanelStaysWhenShownAgain) {
    // A choice starts a close; four ticks are short of the nine that carry it out.
    harness.touches().tap(RowCentre(2));
    SceneClock::tick(4);
    // A touch on the canvas hides the open panels; this one leaves through its parent.
    panel->setParentLayer(root);
    // With its parent layer set, disabling takes the panel off it, cancels the pending close and
    // resets the rows to plain.
    panel->enable(false);
    EXPECT_EQ(panel->getParent(), nullptr);
    EXPECT_FALSE(panel->isClosePending());
    EXPECT_EQ(RowColours(2), kPlain) << "the reload the close would have done";
    SceneClock::tick(10);
    root->addChild(panel, 1, 108);
    SceneClock::tick(30);
    EXPECT_EQ(panel->getParent(), root) << "nothing left to close it";
    // Only the choice itself reached the canvas.
    EXPECT_EQ(services.calls.size(), 1u);
}

TEST_F(ImageFiltersNamePanelTest, ScrolledRowsAreReusedWithTheirNewNamesInBlackOnWhite) {
    // Row 0 as if touched down on, then scrolled out of view.
    panel->tableCellHighlight(Table(), Table()->cellAtIndex(0));
    ASSERT_EQ(RowColours(0), kChosen);
    const CCPoint top = RowCentre(0);
    // From 120 points below row 0's centre to 60 above it, in six steps, the content scrolls up
    // and row 0 leaves the view.
    harness.touches().drag(CCPoint(top.x, top.y - 120), CCPoint(top.x, top.y + 60), 6);
    SceneClock::tick(60); // the scroll settles
    EXPECT_TRUE(services.calls.empty()) << "a scroll chooses nothing";
    EXPECT_EQ(Table()->cellAtIndex(0), nullptr) << "row 0 went out of view";
    int shown = 0;
    for (unsigned idx = 1; idx < 20; ++idx) {
        if (!Table()->cellAtIndex(idx)) continue;
        ++shown;
        EXPECT_EQ(RowName(idx), Expected(idx)) << idx;
        // Cells reused for new rows lose the chosen colours of row 0.
        EXPECT_EQ(RowColours(idx), kPlain) << idx;
    }
    // At least the five rows the view holds are on screen.
    EXPECT_GE(shown, 5);
}

} // namespace
