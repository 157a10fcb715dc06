// The overlay that carries the workspace over the host window: a borderless child widget of the host's
// top-level window, stacked above the host's content (its GL view), with a transparent background, so
// the canvas shows wherever the workspace draws nothing. It never takes the keyboard focus: shortcuts keep
// going through the host window's menus.
//
// Mouse and wheel events that reach it (those no workspace view used) go on to its next responder, the
// host's content view, at the same point of the window: the overlay lies exactly over that content, so
// the host sees the event where the user made it. Thread: main.
#pragma once

#include <QPointer>
#include <QWidget>

class OverLayerWindow : public QWidget {
    Q_OBJECT

public:
    // An overlay at `rect` (the host window's coordinates) over `host`; a hidden top-level widget without
    // a host. Not shown.
    OverLayerWindow(const QRect& rect, QWidget* host);

    // The plain view that holds the workspace views, always as large as the overlay; the views it holds
    // directly are stretched to its size.
    QWidget* contentView() const { return m_contentView; }

    // Where unused events go; none by default.
    void setNextResponder(QWidget* responder) { m_nextResponder = responder; }
    QWidget* nextResponder() const { return m_nextResponder; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // A point of the overlay in the next responder's coordinates.
    QPointF responderPoint(const QPointF& local) const;
    void forwardMouse(QMouseEvent* event);

    QWidget* m_contentView = nullptr;
    QPointer<QWidget> m_nextResponder;
};
