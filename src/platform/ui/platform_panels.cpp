// The installed platform panels (see platform_panels.h).
#include "platform_panels.h"

namespace ui {

namespace {

class NoPanels : public PlatformPanels {
public:
    void showColorPanel(ColorPanelTarget*) override {}
    void showFontPanel(FontPanelTarget*) override {}
    void withdrawColorTarget(ColorPanelTarget*) override {}
    void withdrawFontTarget(FontPanelTarget*) override {}
};

NoPanels g_noPanels;
PlatformPanels* g_installed = nullptr;

} // namespace

PlatformPanels& platformPanels() { return g_installed ? *g_installed : g_noPanels; }

// The pointer is swapped, not owned, so a caller such as a test can put back what it gets
// returned.
PlatformPanels* setPlatformPanels(PlatformPanels* panels) {
    PlatformPanels* previous = g_installed;
    g_installed = panels;
    return previous;
}

} // namespace ui
