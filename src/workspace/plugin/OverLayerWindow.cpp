// The overlay keeps the implicit mouse grab of a press it forwarded, so the moves and the release of that
// press come back here and follow the press to the host.
#include "plugin/OverLayerWindow.h"

#include "widgets/MouseForwarding.h"

#include <QMouseEvent>
#include <QWheelEvent>

OverLayerWindow::OverLayerWindow(const QRect& rect, QWidget* host)
    : QWidget(host, host ? Qt::Widget : Qt::FramelessWindowHint | Qt::Tool) {
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    setGeometry(rect);
    m_contentView = new QWidget(this);
    m_contentView->setMouseTracking(true);
    m_contentView->setGeometry(0, 0, rect.width(), rect.height());
    hide();
}

void OverLayerWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_contentView->setGeometry(rect());
    // The views it holds stretch with it, as a window's content does.
    for (QWidget* view : m_contentView->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        view->setGeometry(m_contentView->rect());
}

QPointF OverLayerWindow::responderPoint(const QPointF& local) const {
    // Through the shared window, not the screen: the same window point whatever the window manager did.
    if (m_nextResponder->window() == window() && !isWindow())
        return m_nextResponder->mapFrom(window(), mapTo(window(), local));
    return m_nextResponder->mapFromGlobal(mapToGlobal(local));
}

void OverLayerWindow::forwardMouse(QMouseEvent* event) {
    if (!m_nextResponder) {
        event->ignore();
        return;
    }
    workspace::sendMouseEvent(m_nextResponder, *event, responderPoint(event->position()));
}

void OverLayerWindow::mousePressEvent(QMouseEvent* event) { forwardMouse(event); }
void OverLayerWindow::mouseMoveEvent(QMouseEvent* event) { forwardMouse(event); }
void OverLayerWindow::mouseReleaseEvent(QMouseEvent* event) { forwardMouse(event); }
void OverLayerWindow::mouseDoubleClickEvent(QMouseEvent* event) { forwardMouse(event); }

void OverLayerWindow::wheelEvent(QWheelEvent* event) {
    if (!m_nextResponder) {
        event->ignore();
        return;
    }
    workspace::sendWheelEvent(m_nextResponder, *event, responderPoint(event->position()));
}
