// A stand-in for the shared colour and font panels (ui::PlatformPanels), installed while it lives: it
// records which target each panel was shown for and "picks" a colour or a font for the current target,
// as the user would in the platform's panel. Header only: for test programs that link platform_ui.
#pragma once

#include "platform/ui/platform_panels.h"

#include <string>

namespace test_support {

class PlatformPanelsDouble : public ui::PlatformPanels {
public:
    PlatformPanelsDouble() : m_previous(ui::setPlatformPanels(this)) {}
    ~PlatformPanelsDouble() override { ui::setPlatformPanels(m_previous); }
    PlatformPanelsDouble(const PlatformPanelsDouble&) = delete;
    PlatformPanelsDouble& operator=(const PlatformPanelsDouble&) = delete;

    void showColorPanel(ui::ColorPanelTarget* target) override {
        colorTarget = target;
        ++colorShows;
    }
    void showFontPanel(ui::FontPanelTarget* target) override {
        fontTarget = target;
        ++fontShows;
    }
    void withdrawColorTarget(ui::ColorPanelTarget* target) override {
        if (colorTarget == target) colorTarget = nullptr;
    }
    void withdrawFontTarget(ui::FontPanelTarget* target) override {
        if (fontTarget == target) fontTarget = nullptr;
    }

    // The user picks in the panel: the current target hears it; without one nothing happens.
    void pickColor(float red, float green, float blue, float alpha = 1.0f) {
        if (colorTarget) colorTarget->colorPanelChanged(ui::PanelColor{red, green, blue, alpha});
    }
    void pickFont(const ui::PanelFont& font) {
        if (fontTarget) fontTarget->fontPanelChanged(font);
    }
    // A font as the platform's panel names it: by its PostScript name alone.
    void pickFont(const std::string& postScriptName, float size) {
        pickFont(ui::PanelFont{{}, {}, postScriptName, size});
    }

    ui::ColorPanelTarget* colorTarget = nullptr;
    ui::FontPanelTarget* fontTarget = nullptr;
    int colorShows = 0;
    int fontShows = 0;

private:
    ui::PlatformPanels* m_previous;
};

} // namespace test_support
