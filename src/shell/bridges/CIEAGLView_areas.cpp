// The input view's tooltip rectangles and keyed tracking areas, and the cursor they decide.
#include "CIEAGLView.h"

#include <QCursor>
#include <QHelpEvent>
#include <QToolTip>

using namespace cocos2d;

namespace {

// A bottom-left rectangle of the view as a widget rectangle (top-left origin).
QRect WidgetRect(const CCRect& rect, int viewHeight) {
    // The rectangle's top edge in bottom-up points is origin.y + height, so its widget top is
    // viewHeight minus that: in a view 600 high, a rectangle at y 100 and 50 high starts at widget
    // y 450. toAlignedRect rounds outward to whole pixels.
    return QRectF(rect.origin.x, viewHeight - rect.origin.y - rect.size.height, rect.size.width,
                  rect.size.height)
        .toAlignedRect();
}

} // namespace

// Erasing first means a disabled key only disappears, and an enabled one gets a fresh tag on every
// refresh, so a tag handed out earlier no longer finds this rectangle.
void CIEAGLView::refreshTooltipArea(const CCRect& rect, const std::string& text, int key, bool enable) {
    m_mapTooltip.erase(key);
    if (!enable) return;
    m_mapTooltip[key] = TOOL_TIP_INFO{rect, text, m_nextToolTipTag++};
}

// A linear search, because the map is ordered by key, not by tag.
QString CIEAGLView::stringForToolTip(int tag) const {
    for (const auto& [key, info] : m_mapTooltip)
        if (info.tag == tag) return QString::fromStdString(info.text);
    return QString();
}

// For a tooltip event, the first rectangle in ascending key order that holds the point wins. Its
// widget rectangle goes with the text so the tooltip can hide once the mouse leaves it.
bool CIEAGLView::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QOpenGLWidget::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const CCPoint point = viewPoint(help->pos());
    for (const auto& [key, info] : m_mapTooltip) {
        if (!info.rect.containsPoint(point)) continue;
        QToolTip::showText(help->globalPos(), stringForToolTip(info.tag), this,
                           WidgetRect(info.rect, getHeight()));
        return true;
    }
    // No rectangle holds the point: any shown tooltip is hidden and the event is marked ignored,
    // but true is still returned, so the base widget never handles it.
    QToolTip::hideText();
    event->ignore();
    return true;
}

// Removing first resets the cursor when the key existed. The new area's flag starts from the
// pointer's real position, so trackMouse reports no false entry; when the pointer is already
// inside, the entry is applied here.
void CIEAGLView::addTrackingArea(const CCRect& rect, const QString& key) {
    removeTrackingAreaForKey(key);
    TrackingArea area;
    area.rect = rect;
    area.mouseInside = mouseIsInside(rect);
    m_pTrackingAreas[key] = area;
    if (area.mouseInside) {
        m_mouseEnterRect = rect;
        setArrowCursor();
    }
}

// erase returns 0 for an unknown key, leaving the entered rectangle and the cursor alone. A known
// key clears the entered rectangle even when that rectangle belonged to another area.
void CIEAGLView::removeTrackingAreaForKey(const QString& key) {
    if (!m_pTrackingAreas.erase(key)) return;
    m_mouseEnterRect = CCRect();
    setCursorByState();
}

// The pointer must also lie within the widget, since a point outside the view can still convert
// into the area's rectangle.
bool CIEAGLView::mouseIsInside(const CCRect& area) const {
    const QPoint local = mapFromGlobal(QCursor::pos());
    return rect().contains(local) && area.containsPoint(viewPoint(QPointF(local)));
}

// Enter and exit of each keyed area, as the mouse moves (also while a button is held).
void CIEAGLView::trackMouse(const QPointF& widgetPoint) {
    // Areas are visited in ascending key order, so when one move leaves one area and enters
    // another, the order of their keys decides which write to m_mouseEnterRect comes last.
    const CCPoint point = viewPoint(widgetPoint);
    for (auto& [key, area] : m_pTrackingAreas) {
        const bool inside = area.rect.containsPoint(point);
        if (inside == area.mouseInside) continue;
        area.mouseInside = inside;
        if (inside)
            mouseEntered(&area.rect);
        else
            mouseExited();
    }
}

// In state 10 the arrow shows, but the entered rectangle keeps its old value.
void CIEAGLView::mouseEntered(const CCRect* areaRect) {
    setArrowCursor();
    if (m_glViewState == kGLViewStateKeepArea) return;
    m_mouseEnterRect = areaRect ? *areaRect : CCRect();
}

// In state 10, leaving keeps both the arrow and the entered rectangle.
void CIEAGLView::mouseExited() {
    if (m_glViewState == kGLViewStateKeepArea) {
        setArrowCursor();
        return;
    }
    setCursorByState();
    m_mouseEnterRect = CCRect();
}

// A zero-width rectangle stands for no entered keyed area.
void CIEAGLView::cursorUpdate(const QPointF& widgetPoint) {
    if (m_mouseEnterRect.size.width > 0 && m_mouseEnterRect.containsPoint(viewPoint(widgetPoint)))
        setArrowCursor();
    else
        setCursorByState();
}

void CIEAGLView::enterEvent(QEnterEvent* event) {
    QOpenGLWidget::enterEvent(event);
    // Only entry points within the bounds fixed at creation update the cursor; trackMouse then
    // reports the keyed areas the pointer came in over.
    if (m_pTrackingAreaBounds.containsPoint(viewPoint(event->position()))) cursorUpdate(event->position());
    trackMouse(event->position());
}

void CIEAGLView::leaveEvent(QEvent* event) {
    QOpenGLWidget::leaveEvent(event);
    // No move follows a leave, so each area still marked inside is exited here, one mouseExited
    // per area.
    for (auto& [key, area] : m_pTrackingAreas) {
        if (!area.mouseInside) continue;
        area.mouseInside = false;
        mouseExited();
    }
}
