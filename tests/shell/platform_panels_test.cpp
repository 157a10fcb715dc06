// The shared colour and font panels over Qt's dialogs: shown without blocking, each pick going to the
// one current target only, a withdrawn target hearing nothing, colours of every model heard as red, green
// and blue, the font panel starting at the system font of 72 points and naming the chosen font's family
// and style; and the test double's picks the same way.
#include "shell/bridges/platform_panels_qt.h"

#include "support/platform_panels_double.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QTest>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Picks : ui::ColorPanelTarget, ui::FontPanelTarget {
    void colorPanelChanged(const ui::PanelColor& c) override {
        colors.push_back(std::to_string(int(c.red * 255)) + "," + std::to_string(int(c.green * 255)) + "," +
                         std::to_string(int(c.blue * 255)) + "," + std::to_string(int(c.alpha * 255)));
    }
    void fontPanelChanged(const ui::PanelFont& f) override {
        fonts.push_back(f.family + "|" + f.style + "|" + f.postScriptName);
        sizes.push_back(f.size);
    }
    std::vector<std::string> colors;
    std::vector<std::string> fonts;
    std::vector<float> sizes;
};

TEST(PlatformPanels, TheColourPanelTellsOnlyItsCurrentTarget) {
    QWidget window;
    window.resize(200, 100);
    window.show();
    shell::QtPlatformPanels panels(&window);
    Picks first, second;
    panels.showColorPanel(&first);
    ASSERT_NE(panels.colorDialog(), nullptr);
    EXPECT_TRUE(panels.colorDialog()->isVisible());
    EXPECT_FALSE(panels.colorDialog()->isModal());
    // A colour may come in steps (the colour, then its alpha): the target hears each, the last one whole.
    panels.colorDialog()->setCurrentColor(QColor(255, 128, 0, 255));
    ASSERT_FALSE(first.colors.empty());
    EXPECT_EQ(first.colors.back(), "255,128,0,255");

    const size_t firstHeard = first.colors.size();
    panels.showColorPanel(&second); // the bridge made last hears every later pick
    panels.colorDialog()->setCurrentColor(QColor(0, 0, 255, 128));
    EXPECT_EQ(first.colors.size(), firstHeard);
    ASSERT_FALSE(second.colors.empty());
    EXPECT_EQ(second.colors.back(), "0,0,255,128");
    panels.withdrawColorTarget(&first); // not the current one: nothing changes
    panels.colorDialog()->setCurrentColor(QColor(1, 2, 3));
    EXPECT_EQ(second.colors.back(), "1,2,3,255");
    panels.withdrawColorTarget(&second);
    const size_t secondHeard = second.colors.size();
    panels.colorDialog()->setCurrentColor(QColor(4, 5, 6));
    EXPECT_EQ(second.colors.size(), secondHeard);
    EXPECT_TRUE(panels.colorDialog()->isVisible()); // the panel stays open
}

TEST(PlatformPanels, TheColourPanelGivesEveryColourModelAsRedGreenAndBlue) {
    shell::QtPlatformPanels panels(nullptr);
    Picks picks;
    panels.showColorPanel(&picks);
    ASSERT_NE(panels.colorDialog(), nullptr);
    // What the dialog's signal may carry, whatever the dialog makes of it itself.
    const struct {
        QColor color;
        const char* heard;
    } cases[] = {
        {QColor::fromCmykF(0, 1, 1, 0), "255,0,0,255"},
        {QColor::fromHsvF(1.0f / 3, 1, 1, 0.5f), "0,255,0,127"},
        {QColor::fromHslF(2.0f / 3, 1, 0.5f), "0,0,255,255"},
        {QColor::fromRgbF(1.5f, -0.25f, 1, 1), "255,0,255,255"}, // extended range, held to 0 .. 1
    };
    for (const auto& c : cases) {
        picks.colors.clear();
        emit panels.colorDialog()->currentColorChanged(c.color);
        EXPECT_EQ(picks.colors, std::vector<std::string>{c.heard}) << c.heard;
    }
    picks.colors.clear();
    emit panels.colorDialog()->currentColorChanged(QColor()); // no colour at all: nothing to tell
    EXPECT_TRUE(picks.colors.empty());
}

TEST(PlatformPanels, TheFontPanelStartsAt72PointsAndNamesTheChosenFont) {
    shell::QtPlatformPanels panels(nullptr);
    Picks picks;
    panels.showFontPanel(&picks);
    ASSERT_NE(panels.fontDialog(), nullptr);
    EXPECT_EQ(panels.fontDialog()->currentFont().pointSizeF(), 72.0);
    QFont bold("Liberation Sans");
    bold.setBold(true);
    bold.setPointSizeF(20);
    panels.fontDialog()->setCurrentFont(bold);
    ASSERT_FALSE(picks.fonts.empty());
    EXPECT_EQ(picks.fonts.back(), "Liberation Sans|Bold|");
    EXPECT_EQ(picks.sizes.back(), 20.0f);
    panels.withdrawFontTarget(&picks);
    const size_t heard = picks.fonts.size();
    panels.fontDialog()->setCurrentFont(QFont("Arial", 30));
    EXPECT_EQ(picks.fonts.size(), heard);
}

TEST(PlatformPanels, TheDoubleStandsInWhileItLivesAndPicksForTheCurrentTarget) {
    Picks picks;
    ui::platformPanels().showColorPanel(&picks); // the stand-in: nothing
    {
        test_support::PlatformPanelsDouble panels;
        EXPECT_EQ(&ui::platformPanels(), &panels);
        panels.pickColor(1, 0, 0); // no target yet
        ui::platformPanels().showColorPanel(&picks);
        ui::platformPanels().showFontPanel(&picks);
        panels.pickColor(1, 0.5f, 0, 1);
        panels.pickFont("Arial-BoldMT", 12);
        panels.pickFont(ui::PanelFont{"DejaVu Sans", "Bold", {}, 9});
        EXPECT_EQ(picks.colors, std::vector<std::string>{"255,127,0,255"});
        EXPECT_EQ(picks.fonts, (std::vector<std::string>{"||Arial-BoldMT", "DejaVu Sans|Bold|"}));
        EXPECT_EQ(picks.sizes, (std::vector<float>{12, 9}));
        EXPECT_EQ(panels.colorShows, 1);
    }
    EXPECT_EQ(ui::setPlatformPanels(nullptr), nullptr); // the stand-in is back
}

} // namespace
