// The shared colour and font panels over Qt's dialogs (see platform_panels_qt.h).
#include "platform_panels_qt.h"

#include <QColorDialog>
#include <QFontDatabase>
#include <QFontDialog>

#include <memory>

namespace shell {

namespace {

// The style name fontconfig knows the face by: the dialog's own when it gives one, else from the weight
// and slant.
std::string StyleOf(const QFont& font) {
    if (!font.styleName().isEmpty()) return font.styleName().toStdString();
    const bool bold = font.weight() >= QFont::Bold, italic = font.italic();
    return bold && italic ? "Bold Italic" : bold ? "Bold" : italic ? "Italic" : "Regular";
}

} // namespace

QtPlatformPanels::QtPlatformPanels(QWidget* parent) : m_parent(parent) {}

QtPlatformPanels::~QtPlatformPanels() {
    delete m_colorDialog;
    delete m_fontDialog;
}

void QtPlatformPanels::showColorPanel(ui::ColorPanelTarget* target) {
    m_colorTarget = target;
    if (!m_colorDialog) {
        m_colorDialog = new QColorDialog(m_parent);
        m_colorDialog->setOptions(QColorDialog::ShowAlphaChannel | QColorDialog::NoButtons);
        QObject::connect(
            m_colorDialog, &QColorDialog::currentColorChanged, m_colorDialog, [this](const QColor& picked) {
                if (!m_colorTarget || !picked.isValid()) return;
                // Targets read red, green and blue: a colour of another model (HSV, HSL, CMYK) is
                // converted first, and one of extended range held to 0 .. 1.
                const QColor color = picked.toRgb();
                m_colorTarget->colorPanelChanged(ui::PanelColor{float(color.redF()), float(color.greenF()),
                                                                float(color.blueF()), float(color.alphaF())});
            });
    }
    m_colorDialog->show();
    m_colorDialog->raise();
    m_colorDialog->activateWindow();
}

// The first time, the panel starts at the system font of 72 points.
void QtPlatformPanels::showFontPanel(ui::FontPanelTarget* target) {
    m_fontTarget = target;
    if (!m_fontDialog) {
        m_fontDialog = new QFontDialog(m_parent);
        m_fontDialog->setOption(QFontDialog::NoButtons);
        QFont start = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
        start.setPointSizeF(72);
        m_fontDialog->setCurrentFont(start);
        QObject::connect(
            m_fontDialog, &QFontDialog::currentFontChanged, m_fontDialog, [this](const QFont& font) {
                if (!m_fontTarget) return;
                m_fontTarget->fontPanelChanged(
                    ui::PanelFont{font.family().toStdString(), StyleOf(font), {}, float(font.pointSizeF())});
            });
    }
    m_fontDialog->show();
    m_fontDialog->raise();
    m_fontDialog->activateWindow();
}

void QtPlatformPanels::withdrawColorTarget(ui::ColorPanelTarget* target) {
    if (m_colorTarget == target) m_colorTarget = nullptr;
}

void QtPlatformPanels::withdrawFontTarget(ui::FontPanelTarget* target) {
    if (m_fontTarget == target) m_fontTarget = nullptr;
}

void installPlatformPanels(QWidget* parent) {
    static std::unique_ptr<QtPlatformPanels> panels;
    ui::setPlatformPanels(nullptr);
    panels = std::make_unique<QtPlatformPanels>(parent);
    ui::setPlatformPanels(panels.get());
}

} // namespace shell
