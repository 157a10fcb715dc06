// The program's shared colour and font panels (ui::PlatformPanels): a non-modal QColorDialog (with an
// alpha channel) and a non-modal QFontDialog, made on first use and kept, without OK and Cancel buttons:
// every colour or font the user moves to goes to the current target at once. A font goes as its family
// and style (the dialog knows no PostScript names) and its size in points.
//
// Ownership: the dialogs are children of the parent window given at installation (or top-level without
// one). Thread: main only.
#pragma once

#include "platform/ui/platform_panels.h"

#include <QColorDialog>
#include <QFontDialog>
#include <QPointer>

namespace shell {

class QtPlatformPanels : public ui::PlatformPanels {
public:
    explicit QtPlatformPanels(QWidget* parent);
    ~QtPlatformPanels() override;

    void showColorPanel(ui::ColorPanelTarget* target) override;
    void showFontPanel(ui::FontPanelTarget* target) override;
    void withdrawColorTarget(ui::ColorPanelTarget* target) override;
    void withdrawFontTarget(ui::FontPanelTarget* target) override;

    // The dialogs, once shown (for tests).
    QColorDialog* colorDialog() const { return m_colorDialog; }
    QFontDialog* fontDialog() const { return m_fontDialog; }

private:
    QPointer<QWidget> m_parent;
    QPointer<QColorDialog> m_colorDialog;
    QPointer<QFontDialog> m_fontDialog;
    ui::ColorPanelTarget* m_colorTarget = nullptr;
    ui::FontPanelTarget* m_fontTarget = nullptr;
};

// Installs the program's panels, over `parent`, for the rest of the process.
void installPlatformPanels(QWidget* parent);

} // namespace shell
