// The platform's shared colour panel and shared font panel, one of each per process, as the painting
// editor's panel bridges use them (no Qt in this interface).
//
// A panel has one target at a time: showing a panel for a target brings the panel to the front
// (non-modal) and makes that target the one that hears every later pick, until another target replaces
// it or it is withdrawn (a bridge withdraws itself when it goes, so no pick reaches a released bridge).
// The panels stay open when their target goes. The program installs its panels at launch; until then, and
// in headless tests that install no double, a stand-in shows nothing and picks nothing.
//
// Thread: main only.
#pragma once

#include <string>

namespace ui {

// Components 0 to 1.
struct PanelColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

// The chosen font as the panel names it: its family and style ("Bold", "Italic", ...; empty for the
// regular face) and, where the panel knows it, its PostScript name; and its size in points. The
// receiver finds the font's file.
struct PanelFont {
    std::string family;
    std::string style;
    std::string postScriptName;
    float size = 0.0f;
};

class ColorPanelTarget {
public:
    virtual void colorPanelChanged(const PanelColor& color) = 0;

protected:
    ~ColorPanelTarget() = default;
};

class FontPanelTarget {
public:
    virtual void fontPanelChanged(const PanelFont& font) = 0;

protected:
    ~FontPanelTarget() = default;
};

class PlatformPanels {
public:
    virtual ~PlatformPanels() = default;
    virtual void showColorPanel(ColorPanelTarget* target) = 0;
    // When no font was chosen yet, the panel starts at the system font of 72 points.
    virtual void showFontPanel(FontPanelTarget* target) = 0;
    // The panel stops telling `target`; another current target is left alone.
    virtual void withdrawColorTarget(ColorPanelTarget* target) = 0;
    virtual void withdrawFontTarget(FontPanelTarget* target) = 0;
};

// The installed panels, else the stand-in.
PlatformPanels& platformPanels();
// Installs `panels` (not owned; nullptr puts the stand-in back); returns the panels installed before
// (nullptr for the stand-in).
PlatformPanels* setPlatformPanels(PlatformPanels* panels);

} // namespace ui
