// The progress sheet of a full-size save: a small window-modal dialog with a spinner, one line of text and
// a "Cancel" button, laid out as the workspace's other sheets are (500 x 90 points, y up). Main thread.
#pragma once

#include <QDialog>

class QLabel;
class QProgressBar;
class QPushButton;

class SaveProgressSheet : public QDialog {
    Q_OBJECT

public:
    explicit SaveProgressSheet(QWidget* parent);

    // Starts the spinner and shows the sheet over its window.
    void begin();
    // Stops the spinner and hides the sheet; nothing when it is not shown.
    void end();

    void setText(const QString& text);
    QString text() const;
    // The spinner's value as a fraction (0 to 1) of a determinate progress.
    void setProgress(double fraction);

    QPushButton* cancelButton() const { return m_cancel; }

signals:
    void textChanged(const QString& text);
    void cancelClicked();

protected:
    // Escape and the window's close do what "Cancel" does, so the sheet never goes without cancelling.
    void reject() override;

private:
    QProgressBar* m_spinner;
    QLabel* m_text;
    QPushButton* m_cancel;
};
