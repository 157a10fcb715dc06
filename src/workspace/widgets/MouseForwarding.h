// Passing a mouse or wheel event on to another widget as a new event at a point of that widget, keeping every
// other field of the original (type, buttons, modifiers, time stamp, device). The views that lie over or
// beside the scribble pane use it to let strokes through to it.
#pragma once

#include <QPointF>

class QMouseEvent;
class QWheelEvent;
class QWidget;

namespace workspace {

// Delivers a copy of `event` to `target` at `targetLocal` (in `target`'s own coordinates), synchronously.
void sendMouseEvent(QWidget* target, const QMouseEvent& event, const QPointF& targetLocal);
// The same for a wheel event (deltas, phase and source kept).
void sendWheelEvent(QWidget* target, const QWheelEvent& event, const QPointF& targetLocal);

} // namespace workspace
