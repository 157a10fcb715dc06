// The host keeps the engines' GL context host registered from its view's first initialisation to the
// view's end, as the program's GL view does.
#include "minimal_canvas_host.h"

#include "workspace_notifications.h"

#include "paintdoc/vld.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/run_loop.h"

#include <QMenuBar>
#include <QMouseEvent>
#include <QWheelEvent>

namespace workspace_test {

MinimalCanvasView::MinimalCanvasView(void* canvasHandle, QWidget* parent)
    : QOpenGLWidget(parent), m_canvasHandle(canvasHandle) {
    // With mouse tracking on, moves without a pressed button also reach mouseMoveEvent and get
    // recorded; tests that count presses skip them.
    setMouseTracking(true);
}

MinimalCanvasView::~MinimalCanvasView() {
    // The host is cleared only if it is still this view, so a view registered later keeps its
    // registration.
    if (platform::gl::GetContextHost() == this) platform::gl::SetContextHost(nullptr);
}

bool MinimalCanvasView::MakeCurrent() {
    // Until the widget has created its context, there is nothing to make current.
    if (!isValid()) return false;
    makeCurrent();
    return true;
}

// Registration happens at the first GL initialisation, not at construction, because only then does
// a context exist.
void MinimalCanvasView::initializeGL() { platform::gl::SetContextHost(this); }

void MinimalCanvasView::paintGL() {
    glClearColor(0.9f, 0.9f, 0.9f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    if (!m_canvasHandle) return;
    // Width() and Height() are in device pixels, so the canvas spans the whole framebuffer; for
    // example, 800 logical pixels at a ratio of 2 gives 1600.
    const float w = float(Width());
    const float h = float(Height());
    VLD_CanvasDisplay2(m_canvasHandle, dwpoint{0, 0}, dwpoint{w, h}, dwpoint{0, 0}, dwpoint{w, h});
}

void MinimalCanvasView::record(QEvent::Type type, const QPointF& position) {
    m_received.push_back({type, position.toPoint()});
}

void MinimalCanvasView::mousePressEvent(QMouseEvent* event) { record(event->type(), event->position()); }
void MinimalCanvasView::mouseMoveEvent(QMouseEvent* event) { record(event->type(), event->position()); }
void MinimalCanvasView::mouseReleaseEvent(QMouseEvent* event) { record(event->type(), event->position()); }
void MinimalCanvasView::wheelEvent(QWheelEvent* event) { record(event->type(), event->position()); }

MinimalCanvasHost::MinimalCanvasHost(void* canvasHandle, QSize size) {
    menuBar()->addMenu(QStringLiteral("Host"));
    m_view = new MinimalCanvasView(canvasHandle, this);
    setCentralWidget(m_view);
    resize(size);
    // On each tick, every 1/30 s, the canvas is prepared first and then update() schedules the
    // repaint that paintGL draws.
    ui::setHostTick(1.0 / 30, [this] {
        if (void* handle = m_view->canvasHandle()) VLD_CanvasDisplayPrepare(handle);
        m_view->update();
    });
}

// A zero interval and an empty callback end the tick, so the lambda that captures this is not run
// after the host is gone.
MinimalCanvasHost::~MinimalCanvasHost() { ui::setHostTick(0, {}); }

void MinimalCanvasHost::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    // The notification is posted after the base class has handled the resize, and it carries no
    // object.
    ui::NotificationCenter::defaultCenter().postNotification(workspace::kWindowResizeNotification);
}

} // namespace workspace_test
