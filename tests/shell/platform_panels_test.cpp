// The shared colour and font panels over Qt's dialogs: shown without blocking, each pick going to the
// one current target only, a withdrawn target hearing nothing, the font panel starting at the system
// font of 72 points and giving the chosen font's file; and the test double's picks the same way.
#include "shell/platform_panels_qt.h"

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
        fonts.push_back(f.file);
        sizes.push_back(f.size);
    }
    std::vector<std::string> colors;
    std::vector<std::string> fonts;
    std::vector<float> sizes;
};

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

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

TEST(PlatformPanels, TheFontPanelStartsAt72PointsAndGivesTheFontsFile) {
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
    EXPECT_TRUE(EndsWith(picks.fonts.back(), "/LiberationSans-Bold.ttf")) << picks.fonts.back();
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
        panels.pickFont("/fonts/a.ttf", 12);
        EXPECT_EQ(picks.colors, std::vector<std::string>{"255,127,0,255"});
        EXPECT_EQ(picks.fonts, std::vector<std::string>{"/fonts/a.ttf"});
        EXPECT_EQ(panels.colorShows, 1);
    }
    EXPECT_EQ(ui::setPlatformPanels(nullptr), nullptr); // the stand-in is back
}

} // namespace
