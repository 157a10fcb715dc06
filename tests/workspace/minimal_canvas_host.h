// A stand-in for the canvas host, for tests that run the cut-out plug-in over a real window until the
// program's own host exists: a main window whose content is a GL view that draws a paint document's
// canvas (VLD_CanvasDisplay2) on every host tick. Like the program's application delegate, it posts
// "KestravWindowResize" after each resize of the window. The GL view records the mouse and wheel events
// that reach it, so tests can see what the workspace let through. Needs a real X server (Xvfb). Main
// thread.
#pragma once

// Before Qt's GL headers: the engine's GL entry points come from epoxy.
#include <epoxy/gl.h>

#include "platform/gl/context_host.h"

#include <QEvent>
#include <QMainWindow>
#include <QOpenGLWidget>
#include <QPoint>

#include <vector>

namespace workspace_test {

// The host's GL view: the GL context host of the engines while it lives.
class MinimalCanvasView : public QOpenGLWidget, public platform::gl::ContextHost {
public:
    struct ReceivedEvent {
        QEvent::Type type;
        QPoint position; // in this view's coordinates
    };

    // Draws the canvas of `canvasHandle` (a VLD_ context; nothing while it is null).
    explicit MinimalCanvasView(void* canvasHandle, QWidget* parent = nullptr);
    ~MinimalCanvasView() override;

    void* canvasHandle() const { return m_canvasHandle; }
    const std::vector<ReceivedEvent>& receivedEvents() const { return m_received; }
    void clearReceivedEvents() { m_received.clear(); }

    bool MakeCurrent() override;
    void DoneCurrent() override { doneCurrent(); }
    unsigned DefaultFramebuffer() const override { return defaultFramebufferObject(); }
    int Width() const override { return int(width() * devicePixelRatioF()); }
    int Height() const override { return int(height() * devicePixelRatioF()); }

protected:
    void initializeGL() override;
    void paintGL() override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void record(QEvent::Type type, const QPointF& position);

    void* m_canvasHandle = nullptr;
    std::vector<ReceivedEvent> m_received;
};

// The host window: a menu bar over the GL view (so the content lies below the window's top edge), the
// view as the central widget, and the host tick while it lives.
class MinimalCanvasHost : public QMainWindow {
public:
    explicit MinimalCanvasHost(void* canvasHandle = nullptr, QSize size = QSize(800, 600));
    ~MinimalCanvasHost() override;

    MinimalCanvasView* canvasView() const { return m_view; }
    // The window as the plug-in's user data.
    void* asUserData() { return static_cast<QWidget*>(this); }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    MinimalCanvasView* m_view = nullptr;
};

} // namespace workspace_test
