// The bridges from the platform's colour and font panels (over the panels' double): a picked colour
// posted by the opening button's tag with cut components, a picked font posted as its file and size
// (nothing when no file is found), the bridge made last hearing every pick and a bridge that went hearing
// none.
#include "editor/kit/ColorPanelMac.h"
#include "editor/kit/FontPanelMac.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCInteger.h"
#include "platform/scene/CCString.h"
#include "platform/scene/font_files.h"
#include "support/platform_panels_double.h"
#include "support/scene_harness.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace cocos2d;

namespace {

// The recorder listens under all three names, so a pick posted under the wrong one still shows up
// in the comparison.
const std::vector<std::string> kColourNames = {"notificationTextFontColorChanged",
                                               "notificationTextEdgeColorChanged",
                                               "notificationSetImageFilterBarColorBtn"};

// "name r,g,b,a" and, for a filter's colour, " param n type t".
std::vector<std::string> Posted(const test_support::NotificationRecorder& posts) {
    // Each post becomes one line of text. A post whose object is not a dictionary is marked as
    // such, and a missing or non-integer component prints as "-".
    std::vector<std::string> texts;
    for (const auto& entry : posts.entries()) {
        auto* values = dynamic_cast<CCDictionary*>(entry.object);
        if (!values) {
            texts.push_back(entry.name + " (no dictionary)");
            continue;
        }
        auto number = [values](const char* key) {
            auto* boxed = dynamic_cast<CCInteger*>(values->objectForKey(key));
            return boxed ? std::to_string(boxed->getValue()) : std::string("-");
        };
        std::string text = entry.name + " " + number("red") + "," + number("green") + "," + number("blue") +
                           "," + number("alpha");
        // The param suffix is added only when either key is present, so text-colour posts stay in
        // the short form.
        if (values->objectForKey("paramIndex") || values->objectForKey("type"))
            text += " param " + number("paramIndex") + " type " + number("type");
        texts.push_back(text);
    }
    return texts;
}

// The size check comes first, so the offset given to compare can never wrap below zero.
bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

class PanelBridgesTest : public ::testing::Test {
protected:
    test_support::SceneHarness harness{400, 300};
    test_support::PlatformPanelsDouble panels;
};

TEST_F(PanelBridgesTest, APickedColourIsPostedByTheOpeningButtonsTagWithCutComponents) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        int tag;
        ui::PanelColor color;
        const char* posted;
    } cases[] = {
        {551, {1, 0, 0, 1}, "notificationTextFontColorChanged 255,0,0,255"},
        {551, {0.5f, 0.25f, 0.999f, 0.5f}, "notificationTextFontColorChanged 127,63,254,127"},
        {552, {0, 1, 0.5f, 1}, "notificationTextEdgeColorChanged 0,255,127,255"},
        {503, {0, 0, 1, 1}, "notificationSetImageFilterBarColorBtn 0,0,255,255 param 3 type 4"},
        {500, {1, 1, 1, 0}, "notificationSetImageFilterBarColorBtn 255,255,255,0 param 0 type 4"},
        // Components out of range, or none at all, still give bytes.
        {552, {1.5f, -0.25f, nan, 2}, "notificationTextEdgeColorChanged 255,0,0,255"},
    };
    // A new bridge is made for each case, with the case's tag. The cases show tag 551 posting the
    // font colour, 552 the edge colour, and 500 and 503 the filter bar's colour, with paramIndex
    // equal to the tag minus 500 and type 4. Components are cut toward zero: 0.25 * 255 = 63.75
    // gives 63. Out of range, 1.5 and 2 give 255, while -0.25 and NaN give 0.
    for (const auto& c : cases) {
        MyColorPanelMac owner(c.tag);
        // The panel reports the opening button's tag as its colour style.
        EXPECT_EQ(owner.getPanel()->getColorStyle(), c.tag);
        // Made after the bridge, so only this case's pick is recorded.
        test_support::NotificationRecorder posts(kColourNames);
        panels.pickColor(c.color.red, c.color.green, c.color.blue, c.color.alpha);
        EXPECT_EQ(Posted(posts), std::vector<std::string>{c.posted}) << c.tag;
    }
}

TEST_F(PanelBridgesTest, TheBridgeMadeLastHearsEveryPickAndOneThatWentHearsNone) {
    auto fill = std::make_unique<MyColorPanelMac>(551);
    // Each bridge shows the colour panel once when it is made, and makes itself the panel's
    // target.
    EXPECT_EQ(panels.colorShows, 1);
    EXPECT_EQ(panels.colorTarget, fill->getPanel());
    auto edge = std::make_unique<MyColorPanelMac>(552);
    EXPECT_EQ(panels.colorShows, 2);
    test_support::NotificationRecorder posts(kColourNames);
    // With two bridges alive, the pick reaches only the newer edge bridge.
    panels.pickColor(1, 1, 1);
    EXPECT_EQ(Posted(posts), std::vector<std::string>{"notificationTextEdgeColorChanged 255,255,255,255"});
    // The older bridge going leaves the newer one the panel's target.
    fill.reset();
    EXPECT_EQ(panels.colorTarget, edge->getPanel());
    // Once the last bridge is gone the panel has no target, and a pick posts nothing.
    edge.reset();
    EXPECT_EQ(panels.colorTarget, nullptr);
    posts.clear();
    panels.pickColor(0, 0, 0);
    EXPECT_TRUE(posts.entries().empty());

    // The font bridge follows the same rule: shown once on creation, and its target is cleared
    // when it goes.
    auto font = std::make_unique<MyFontPanelMac>();
    EXPECT_EQ(panels.fontShows, 1);
    EXPECT_EQ(panels.fontTarget, font->getPanel());
    font.reset();
    EXPECT_EQ(panels.fontTarget, nullptr);
    test_support::NotificationRecorder fonts({"notificationTextFontChanged"});
    panels.pickFont("DejaVuSans", 12);
    EXPECT_TRUE(fonts.entries().empty());
}

TEST_F(PanelBridgesTest, APickedFontIsPostedAsItsFileAndSizeOrNotAtAll) {
    // Looked up first; the assert stops the test when no file is found for this name.
    const std::string dejaVu = FontFileForPostScriptName("DejaVuSans");
    ASSERT_FALSE(dejaVu.empty());
    const struct {
        ui::PanelFont font;
        const char* fileEnd; // nullptr: nothing posted
    } cases[] = {
        {{{}, {}, "Arial-BoldMT", 12}, "/LiberationSans-Bold.ttf"}, // by the program's rules
        {{{}, {}, "DejaVuSans", 72}, "/DejaVuSans.ttf"},
        {{{}, {}, "LiberationSans-Italic", 9.5f}, "/LiberationSans-Italic.ttf"},
        {{"DejaVu Sans", "Bold", {}, 20}, "/DejaVuSans-Bold.ttf"},
        {{"Liberation Sans", "Bold", "DejaVuSans", 20}, "/DejaVuSans.ttf"}, // the PostScript name first
        {{{}, {}, "NoSuchFont-Regular", 12}, nullptr},
        {{}, nullptr},
    };
    // One bridge serves every case; each case gets a fresh recorder, so only its own pick is
    // counted.
    MyFontPanelMac owner;
    for (const auto& c : cases) {
        test_support::NotificationRecorder posts({"notificationTextFontChanged"});
        panels.pickFont(c.font);
        const auto posted = posts.objects<CCDictionary>("notificationTextFontChanged");
        // Used only to name the case in failure messages.
        const std::string name = c.font.postScriptName + "|" + c.font.family;
        if (!c.fileEnd) {
            EXPECT_TRUE(posted.empty()) << name;
            continue;
        }
        // A found font must give exactly one post, carrying a string file name and a float size.
        ASSERT_EQ(posted.size(), 1u) << name;
        ASSERT_NE(posted[0], nullptr) << name;
        auto* file = dynamic_cast<CCString*>(posted[0]->objectForKey("fontName"));
        auto* size = dynamic_cast<CCFloat*>(posted[0]->objectForKey("fontSize"));
        ASSERT_TRUE(file && size) << name;
        EXPECT_TRUE(EndsWith(file->getCString(), c.fileEnd)) << name << " gave " << file->getCString();
        // The size passes through unchanged, including fractions such as 9.5.
        EXPECT_EQ(size->getValue(), c.font.size) << name;
    }
    // The DejaVu face is the one fontconfig holds under that PostScript name.
    test_support::NotificationRecorder posts({"notificationTextFontChanged"});
    // Here the whole path must match the looked-up file, not just its ending.
    panels.pickFont("DejaVuSans", 10);
    const auto posted = posts.objects<CCDictionary>("notificationTextFontChanged");
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(std::string(dynamic_cast<CCString*>(posted[0]->objectForKey("fontName"))->getCString()),
              dejaVu);
}

} // namespace
