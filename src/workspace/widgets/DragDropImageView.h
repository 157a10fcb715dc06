// The workspace's drop target for photos: a transparent view that accepts files dragged onto it and posts
// their paths as the notification "openImage" with the user info {"fileNames": list of paths}. It reads
// no file: the observers decide what to open. DragDropBackgroundImageView posts "setBackgroundImage".
//
// The view draws nothing and passes mouse events on to its parent widget, so it belongs behind (or as the
// parent of) the panes it shares its area with. Main thread only.
#pragma once

#include <QString>
#include <QWidget>

class DragDropImageView : public QWidget {
public:
    explicit DragDropImageView(QWidget* parent = nullptr);

    // Kept as the view's state; nothing reads them.
    bool highlight = false;   // a drag of files is over the view
    bool smoothSizes = false; // the view has been resized

    // The view's alpha value (0.6); it draws nothing, so nothing shows it.
    double alphaValue() const { return m_alphaValue; }

protected:
    DragDropImageView(QWidget* parent, QString notificationName);

    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const QString m_notificationName;
    double m_alphaValue = 0.6;
};
