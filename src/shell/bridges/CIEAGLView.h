// The input view: the main window's GL view, where the director draws, extended with the input the canvas
// host needs.
//
// - Left button: each press is one engine touch (one id from press to release) handed to the director's
//   GL view; x' = x / zoom and y' = (H - y) / zoom with (x, y) the view point counted from the bottom and
//   H the view's current integer height, so y' counts from the top. While a tablet pen is in proximity,
//   "notificationTabletPressure" (a CCFloat, 0 to 1) is posted before each left-button touch.
// - Right button: "notificationRightMouseDown/Move/Up" with a CCSet of one CCTouch at (x', y').
// - Wheel: "notificationScrollWheel" with {"MousePositionX", "MousePositionY", "WheelDeltaX",
//   "WheelDeltaY"} CCFloats; the position counts from the bottom (not flipped like touches). Deltas are
//   the device's pixel deltas when it gives them, else wheel notches (one per 15 degrees).
// - Drops: one local file is handed to the open-file handler, whose answer is the drop's; anything else
//   (several files, none, no handler) is refused and opens nothing.
// - Tooltips: rectangles registered by key (refreshTooltipArea); the tooltip shown over a point is the
//   text of the first rectangle, in ascending key order, that holds it.
// - Keyed tracking areas: while the mouse is inside one (and the state is not 10) the arrow cursor shows;
//   elsewhere setCursorByState decides (it does nothing). A view-wide area fixed at the bounds of creation
//   updates the cursor when the mouse comes in.
//
// Engine-side rectangles (tooltips, tracking areas) are in view points with the origin at the bottom left.
// The view is also the engine's GL view (frame size, design resolution, touches) and the GL context host:
// while the director animates, a timer runs one tick every animation interval with the context current,
// and the view repaints (draws the scene) only when the tick found something shown changed, or when the
// window needs the picture again (shown, resized).
//
// Ownership: the window owns the widget; the view owns its tracking areas and tooltip table. Thread: main.
#pragma once

// Before Qt's GL headers: files that include this view may also use the engine's GL entry points.
#include <epoxy/gl.h>

#include "platform/gl/context_host.h"
#include "platform/scene/CCEGLView.h"
#include "platform/scene/ccTypes.h"

#include <QOpenGLWidget>
#include <QString>
#include <QTimer>

#include <functional>
#include <map>
#include <string>

// One registered tooltip rectangle: where (view points, bottom-left), what, and the tag under which the
// view shows it.
struct TOOL_TIP_INFO {
    cocos2d::CCRect rect;
    std::string text;
    int tag = 0;
};

class CIEAGLView : public QOpenGLWidget, public cocos2d::CCEGLView, public platform::gl::ContextHost {
    Q_OBJECT

public:
    // Tracking-area options (mouse entered and exited, active in the active application, enabled during
    // drags; cursor update for the view-wide area).
    static constexpr unsigned kKeyedAreaOptions = 0x441;
    static constexpr unsigned kViewAreaOptions = 0x44;
    // The tool state in which entering and leaving an area only sets the arrow cursor.
    static constexpr int kGLViewStateKeepArea = 10;

    explicit CIEAGLView(QWidget* parent = nullptr);
    ~CIEAGLView() override;

    // The view's current height in points, as an integer.
    int getHeight() const { return height(); }
    void setGLViewState(int state) { m_glViewState = state; }
    // The cursor outside keyed areas; nothing by default.
    virtual void setCursorByState() {}

    // Replaces the tooltip under `key` by `rect` and `text`, or only removes it when not `enable`.
    void refreshTooltipArea(const cocos2d::CCRect& rect, const std::string& text, int key, bool enable);
    // The text of the first tooltip (ascending keys) shown under `tag`; "" when none.
    QString stringForToolTip(int tag) const;
    // Installs the tracking area `key` over `rect`, replacing an area of that key.
    void addTrackingArea(const cocos2d::CCRect& rect, const QString& key);
    // Removes the area of `key`; an unknown key changes nothing.
    void removeTrackingAreaForKey(const QString& key);
    // The application delegate's open-file request for a dropped file; true when it takes the file.
    void setOpenFileHandler(std::function<bool(const QString& path)> handler) {
        m_openFile = std::move(handler);
    }

    int toolTipCount() const { return static_cast<int>(m_mapTooltip.size()); }
    int trackingAreaCount() const { return static_cast<int>(m_pTrackingAreas.size()); }
    // The rectangle of the keyed area the mouse is in; zero when none.
    cocos2d::CCRect mouseEnterRect() const { return m_mouseEnterRect; }
    bool isEnteringProximity() const { return m_isEnteringProximity; }

    // The engine's GL view.
    bool isOpenGLReady() override;
    void swapBuffers() override {}
    void requestDraw() override { update(); }
    void startMainLoop(double interval) override;
    void stopMainLoop() override;
    void end() override;

    // The GL context host.
    bool MakeCurrent() override;
    void DoneCurrent() override;
    unsigned DefaultFramebuffer() const override;
    int Width() const override;
    int Height() const override;

protected:
    void initializeGL() override;
    void resizeGL(int w, int h) override;
    void paintGL() override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void tabletEvent(QTabletEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    enum class Phase { Began, Moved, Ended };
    struct TrackingArea {
        cocos2d::CCRect rect;
        unsigned options = kKeyedAreaOptions;
        bool mouseInside = false;
    };

    // A widget point (top-left origin) in view points counted from the bottom.
    cocos2d::CCPoint viewPoint(const QPointF& widgetPoint) const;
    cocos2d::CCPoint touchPoint(const QPointF& widgetPoint) const;
    void leftMouse(Phase phase, const QPointF& widgetPoint);
    void rightMouse(Phase phase, const QPointF& widgetPoint);
    bool mouseIsInside(const cocos2d::CCRect& area) const;
    void releaseGLObjects();
    void tick();
    void trackMouse(const QPointF& widgetPoint);
    void mouseEntered(const cocos2d::CCRect* areaRect);
    void mouseExited();
    void cursorUpdate(const QPointF& widgetPoint);
    void setArrowCursor() { setCursor(Qt::ArrowCursor); }

    bool m_isEnteringProximity = false;
    double m_lastPressure = 0.0;
    cocos2d::CCRect m_pTrackingAreaBounds; // the view-wide area, fixed at creation
    std::map<QString, TrackingArea> m_pTrackingAreas;
    int m_glViewState = 3;
    std::map<int, TOOL_TIP_INFO> m_mapTooltip;
    int m_nextToolTipTag = 1;
    cocos2d::CCRect m_mouseEnterRect;
    std::function<bool(const QString&)> m_openFile;

    // One touch id per press of each button.
    int m_nextPressId = 1;
    int m_leftPressId = 0;
    int m_rightPressId = 0;
    QTimer m_tick;
    bool m_contextReady = false;
    QMetaObject::Connection m_contextGoing;
};
