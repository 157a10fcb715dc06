/*
 * Builds a save-progress sheet of spinner, label and Cancel button, placed in y-up coordinates,
 * then drives it. begin shows the sheet with a spinning bar, setProgress turns the bar into a
 * percentage, and end closes the sheet if it is shown. Escape and the window's close only emit
 * cancelClicked, so the sheet stays open until end.
 */
#include "result/SaveProgressSheet.h"

#include "YUpFrame.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace {

constexpr double kSheetHeight = 90;

// Turns a y-up rectangle inside the 90-high sheet into Qt's top-down coordinates.
QRect placed(double x, double y, double width, double height) {
    return workspace::YUpFrame(kSheetHeight).toQt(workspace::ViewRect{x, y, width, height}).toRect();
}

} // namespace

SaveProgressSheet::SaveProgressSheet(QWidget* parent)
    : QDialog(parent, Qt::Sheet | Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setFixedSize(500, int(kSheetHeight));
    setWindowModality(Qt::WindowModal);
    m_spinner = new QProgressBar(this);
    m_spinner->setGeometry(placed(30, 32, 32, 32));
    m_spinner->setTextVisible(false);
    m_text = new QLabel(this);
    m_text->setGeometry(placed(80, 32, 500, 25));
    m_text->setTextInteractionFlags(Qt::NoTextInteraction);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setGeometry(placed(400, 8, 75, 30));
    connect(m_cancel, &QPushButton::clicked, this, &SaveProgressSheet::cancelClicked);
}

void SaveProgressSheet::begin() {
    m_spinner->setRange(0, 0); // spinning
    open();
}

void SaveProgressSheet::end() {
    m_spinner->setRange(0, 100);
    // Uses done rather than reject, so ending the save does not emit cancelClicked.
    if (isVisible()) done(QDialog::Accepted);
}

void SaveProgressSheet::setText(const QString& text) {
    m_text->setText(text);
    emit textChanged(text);
}

QString SaveProgressSheet::text() const { return m_text->text(); }

void SaveProgressSheet::setProgress(double fraction) {
    m_spinner->setRange(0, 100);
    // Truncates the percentage, so a fraction of 0.999 shows 99.
    m_spinner->setValue(int(fraction * 100));
}

void SaveProgressSheet::reject() { emit cancelClicked(); }
