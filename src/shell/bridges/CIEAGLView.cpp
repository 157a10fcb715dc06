// The input view: GL, the director's tick, mouse, wheel, tablet and drops. Tooltips and tracking areas are
// in CIEAGLView_areas.cpp.
#include "CIEAGLView.h"

#include "editor/host/editor_notifications.h"
#include "platform/scene/CCDictionary.h"
#include "platform/scene/CCDirector.h"
#include "platform/scene/CCFloat.h"
#include "platform/scene/CCNotificationCenter.h"
#include "platform/scene/CCSet.h"
#include "platform/scene/CCShaderCache.h"
#include "platform/scene/CCTextureCache.h"
#include "platform/scene/CCTouch.h"
#include "platform/ui/timing_trace.h"

#include <QApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QOpenGLContext>
#include <QTabletEvent>
#include <QUrl>
#include <QWheelEvent>

using namespace cocos2d;

namespace {

// The local files among a drag's URLs.
QStringList LocalFiles(const QMimeData* data) {
    QStringList files;
    if (!data || !data->hasUrls()) return files;
    for (const QUrl& url : data->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    return files;
}

} // namespace

CIEAGLView::CIEAGLView(QWidget* parent) : QOpenGLWidget(parent) {
    setFrameSize(float(width()), float(height()));
    m_pTrackingAreaBounds = CCRect(0.0f, 0.0f, float(width()), float(height()));
    setAcceptDrops(true);
    setMouseTracking(true); // keyed tracking areas follow the mouse without a button held
    setAttribute(Qt::WA_TabletTracking);
    m_tick.setTimerType(Qt::PreciseTimer);
    connect(&m_tick, &QTimer::timeout, this, &CIEAGLView::tick);
    qApp->installEventFilter(this); // tablet proximity is announced to the application, not to widgets
    if (ui::timingTraceEnabled())
        connect(this, &QOpenGLWidget::frameSwapped, this,
                [] { ui::traceMilestoneOnce("first frame drawn"); });
}

CIEAGLView::~CIEAGLView() {
    m_tick.stop();
    releaseGLObjects();
    disconnect(m_contextGoing); // the base class destroys the context after this part of the view is gone
    if (qApp) qApp->removeEventFilter(this);
    if (CCDirector::sharedDirector()->getOpenGLView() == this)
        CCDirector::sharedDirector()->setOpenGLView(nullptr);
    if (platform::gl::GetContextHost() == this) platform::gl::SetContextHost(nullptr);
}

bool CIEAGLView::isOpenGLReady() { return m_contextReady && isValid(); }

void CIEAGLView::startMainLoop(double interval) { m_tick.start(std::max(1, int(interval * 1000.0 + 0.5))); }

void CIEAGLView::stopMainLoop() { m_tick.stop(); }

void CIEAGLView::end() { m_tick.stop(); }

bool CIEAGLView::MakeCurrent() {
    if (!isValid()) return false;
    makeCurrent();
    return true;
}

void CIEAGLView::DoneCurrent() { doneCurrent(); }

unsigned CIEAGLView::DefaultFramebuffer() const { return defaultFramebufferObject(); }

int CIEAGLView::Width() const { return int(width() * devicePixelRatioF()); }

int CIEAGLView::Height() const { return int(height() * devicePixelRatioF()); }

void CIEAGLView::initializeGL() {
    m_contextReady = true;
    platform::gl::SetContextHost(this);
    m_contextGoing = connect(context(), &QOpenGLContext::aboutToBeDestroyed, this,
                             &CIEAGLView::releaseGLObjects, Qt::DirectConnection);
}

// The scene layer's caches hold programs and textures of this context: they go with it.
void CIEAGLView::releaseGLObjects() {
    if (!m_contextReady) return;
    makeCurrent();
    CCTextureCache::purgeSharedTextureCache();
    CCShaderCache::purgeSharedShaderCache();
    doneCurrent();
    m_contextReady = false;
    if (platform::gl::GetContextHost() == this) platform::gl::SetContextHost(nullptr);
}

void CIEAGLView::resizeGL(int w, int h) {
    (void)w;
    (void)h;
}

// The engine's work of a tick (its refresh pump, GL work of the timers) needs the context; the paint that
// follows when something changed comes from the event loop.
void CIEAGLView::tick() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getOpenGLView() != this || !m_contextReady || !isValid()) return;
    // Only after the window's compositor (or another view) took the thread's context; at rest the view's
    // own stays current and a tick costs no context switch.
    if (QOpenGLContext::currentContext() != context()) makeCurrent();
    director->mainLoop();
}

// The design keeps its launch size and stays anchored at the bottom left: a smaller view shows less of
// it, rescaled never (the workspace maps its points on that assumption).
void CIEAGLView::paintGL() {
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getOpenGLView() != this) return;
    director->setProjection2D();
    const CCSize design = director->getWinSize();
    const qreal ratio = devicePixelRatioF();
    glViewport(0, 0, GLsizei(design.width * ratio), GLsizei(design.height * ratio));
    director->drawScene();
    ui::traceMilestone("frame drawn");
}

void CIEAGLView::resizeEvent(QResizeEvent* event) {
    // The resize repaints at once; should it not, the next tick does.
    CCDirector::sharedDirector()->setNeedsDisplay();
    QOpenGLWidget::resizeEvent(event);
    // Once the director draws in this view, its frame (and so the visible size the canvas is laid out
    // in) stays as at launch: a later size would stretch the canvas over the launch-sized design.
    if (CCDirector::sharedDirector()->getOpenGLView() != this) setFrameSize(float(width()), float(height()));
}

CCPoint CIEAGLView::viewPoint(const QPointF& widgetPoint) const {
    return CCPoint(float(widgetPoint.x()), float(height() - widgetPoint.y()));
}

CCPoint CIEAGLView::touchPoint(const QPointF& widgetPoint) const {
    const CCPoint p = viewPoint(widgetPoint);
    const float zoom = getFrameZoomFactor();
    return CCPoint(p.x / zoom, (float(getHeight()) - p.y) / zoom);
}

void CIEAGLView::leftMouse(Phase phase, const QPointF& widgetPoint) {
    if (phase == Phase::Began) m_leftPressId = m_nextPressId++;
    int id = m_leftPressId;
    const CCPoint p = touchPoint(widgetPoint);
    if (m_isEnteringProximity) {
        CCFloat pressure{float(m_lastPressure)};
        CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationTabletPressure,
                                                                           &pressure);
    }
    CCEGLView* glView = CCDirector::sharedDirector()->getOpenGLView();
    if (!glView) return;
    float x = p.x, y = p.y;
    if (phase == Phase::Began)
        glView->handleTouchesBegin(1, &id, &x, &y);
    else if (phase == Phase::Moved)
        glView->handleTouchesMove(1, &id, &x, &y);
    else
        glView->handleTouchesEnd(1, &id, &x, &y);
}

void CIEAGLView::rightMouse(Phase phase, const QPointF& widgetPoint) {
    if (phase == Phase::Began) m_rightPressId = m_nextPressId++;
    const CCPoint p = touchPoint(widgetPoint);
    auto* touch = new CCTouch;
    touch->setTouchInfo(m_rightPressId, p.x, p.y);
    auto* touches = new CCSet;
    touches->addObject(touch);
    touch->release();
    const char* name = phase == Phase::Began   ? kNotificationRightMouseDown
                       : phase == Phase::Moved ? kNotificationRightMouseMove
                                               : kNotificationRightMouseUp;
    CCNotificationCenter::sharedNotificationCenter()->postNotification(name, touches);
    touches->release();
}

void CIEAGLView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && !m_leftPressId)
        leftMouse(Phase::Began, event->position());
    else if (event->button() == Qt::RightButton && !m_rightPressId)
        rightMouse(Phase::Began, event->position());
}

void CIEAGLView::mouseMoveEvent(QMouseEvent* event) {
    if (m_leftPressId) leftMouse(Phase::Moved, event->position());
    if (m_rightPressId) rightMouse(Phase::Moved, event->position());
    trackMouse(event->position());
}

void CIEAGLView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_leftPressId) {
        leftMouse(Phase::Ended, event->position());
        m_leftPressId = 0;
    } else if (event->button() == Qt::RightButton && m_rightPressId) {
        rightMouse(Phase::Ended, event->position());
        m_rightPressId = 0;
    }
}

void CIEAGLView::wheelEvent(QWheelEvent* event) {
    const CCPoint p = viewPoint(event->position());
    const float zoom = getFrameZoomFactor();
    const QPointF delta =
        !event->pixelDelta().isNull() ? QPointF(event->pixelDelta()) : QPointF(event->angleDelta()) / 120.0;
    auto* info = new CCDictionary;
    info->setObject(CCFloat::create(p.x / zoom), kMousePositionXKey);
    info->setObject(CCFloat::create(p.y / zoom), kMousePositionYKey);
    info->setObject(CCFloat::create(float(delta.x())), kWheelDeltaXKey);
    info->setObject(CCFloat::create(float(delta.y())), kWheelDeltaYKey);
    CCNotificationCenter::sharedNotificationCenter()->postNotification(kNotificationScrollWheel, info);
    info->release();
    event->accept();
}

// The pen's pressure is kept for the mouse events Qt makes from the ignored tablet event.
void CIEAGLView::tabletEvent(QTabletEvent* event) {
    m_lastPressure = event->pressure();
    event->ignore();
}

bool CIEAGLView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::TabletEnterProximity) m_isEnteringProximity = true;
    if (event->type() == QEvent::TabletLeaveProximity) m_isEnteringProximity = false;
    return QOpenGLWidget::eventFilter(watched, event);
}

// A drag that carries file names is offered a copy.
void CIEAGLView::dragEnterEvent(QDragEnterEvent* event) { dragMoveEvent(event); }

void CIEAGLView::dragMoveEvent(QDragMoveEvent* event) {
    if (LocalFiles(event->mimeData()).isEmpty()) {
        event->ignore();
        return;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

// Only a single file can be opened; a drop that opens nothing is refused, so the source keeps its data.
void CIEAGLView::dropEvent(QDropEvent* event) {
    const QStringList files = LocalFiles(event->mimeData());
    if (files.size() == 1 && m_openFile && m_openFile(files.front())) {
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    event->ignore();
}
