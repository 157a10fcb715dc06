// The bridge from the platform's shared colour panel to the editor: the colour picked there goes out as
// an engine notification chosen by the tag of the button that opened the panel.
//
// - 551 (the text fill colour) posts "notificationTextFontColorChanged", 552 (the text edge colour)
//   "notificationTextEdgeColorChanged", each with {"red", "green", "blue", "alpha"} (CCInteger, each
//   component times 255 cut to a whole number, 0.5 giving 127). Any other tag, 500 + n, is colour
//   parameter n of the active layer's image filter: "notificationSetImageFilterBarColorBtn" with the
//   colour's keys, "paramIndex" n and "type" (the filter parameter type of an RGB colour).
// - The shared panel has one target: the bridge shown last hears every later pick. A bridge that goes
//   away withdraws itself from the panel first, so no pick reaches it afterwards; the panel stays open.
//
// MyColorPanelMac is what a bar holds: it makes a bridge for a tag and shows the panel for it, and
// deletes the bridge with itself. Thread: main only.
#pragma once

#include "platform/ui/platform_panels.h"

#include <memory>

// Tags of the buttons that open the colour panel.
inline constexpr int kColorPanelTagTextFont = 551;
inline constexpr int kColorPanelTagTextEdge = 552;
// Colour parameter n of an image filter is tag kColorPanelTagFilterParam + n.
inline constexpr int kColorPanelTagFilterParam = 500;

class ColorPanelMac final : public ui::ColorPanelTarget {
public:
    ColorPanelMac() = default;
    ~ColorPanelMac();
    ColorPanelMac(const ColorPanelMac&) = delete;
    ColorPanelMac& operator=(const ColorPanelMac&) = delete;

    // Brings the shared panel to the front with this bridge as its target.
    void initData();
    void setColorStyle(int tag) { m_nSenderTag = tag; }
    int getColorStyle() const { return m_nSenderTag; }
    // Posts `color` as the tag says.
    void changeColor(const ui::PanelColor& color);

    void colorPanelChanged(const ui::PanelColor& color) override { changeColor(color); }

private:
    int m_nSenderTag = 0;
};

class MyColorPanelMac {
public:
    // A bridge for `tag`, shown in the shared panel.
    explicit MyColorPanelMac(int tag);
    virtual ~MyColorPanelMac();
    MyColorPanelMac(const MyColorPanelMac&) = delete;
    MyColorPanelMac& operator=(const MyColorPanelMac&) = delete;

    ColorPanelMac* getPanel() const { return m_pPanel.get(); }

private:
    std::unique_ptr<ColorPanelMac> m_pPanel;
};
