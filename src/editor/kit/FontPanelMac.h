// The bridge from the platform's shared font panel to the editor: the font picked there goes out as
// "notificationTextFontChanged" with {"fontName": the font's file (CCString, a path, not a name),
// "fontSize": its size in points (CCFloat)}.
//
// - The file comes from fontconfig with the program's rules: the installed face of the font's PostScript
//   name; else the best match for its family and style; else, for a PostScript name alone, the best match
//   for it as a family, when that match is the name's own family or one the program's rules put in its
//   place (so the kit's "Arial-BoldMT" finds Liberation Sans Bold, and an unknown name finds nothing
//   rather than the default face). A font without a file that exists posts nothing.
// - Showing the panel for the first time starts it at the system font of 72 points (the panel's side).
// - The shared panel has one target: the bridge shown last hears every later pick. A bridge that goes
//   away withdraws itself from the panel first; the panel stays open.
//
// MyFontPanelMac is what a bar holds: it makes a bridge and shows the panel for it, and deletes the
// bridge with itself. Thread: main only.
#pragma once

#include "platform/ui/platform_panels.h"

#include <memory>
#include <string>

class FontPanelMac final : public ui::FontPanelTarget {
public:
    FontPanelMac() = default;
    ~FontPanelMac();
    FontPanelMac(const FontPanelMac&) = delete;
    FontPanelMac& operator=(const FontPanelMac&) = delete;

    // Brings the shared panel to the front with this bridge as its target.
    void initData();
    // Posts `font` when its file is found.
    void changeFont(const ui::PanelFont& font);

    void fontPanelChanged(const ui::PanelFont& font) override { changeFont(font); }
};

class MyFontPanelMac {
public:
    MyFontPanelMac();
    virtual ~MyFontPanelMac();
    MyFontPanelMac(const MyFontPanelMac&) = delete;
    MyFontPanelMac& operator=(const MyFontPanelMac&) = delete;

    FontPanelMac* getPanel() const { return m_pPanel.get(); }

private:
    std::unique_ptr<FontPanelMac> m_pPanel;
};

// The file of a font as the panel names it (see above); "" when none is found or the file is not there.
std::string FontFileForPanelFont(const ui::PanelFont& font);
