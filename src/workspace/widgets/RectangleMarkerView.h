// The target rectangle: a transparent view over the scribble pane that draws the rectangle framing the
// object to cut out, carries four corner handles to resize it and, in the move mode, moves it as a whole.
// Every finished change asks for a new cut ("changeTrimap"); mouse events it does not use go on to the
// scribble pane, so strokes can be painted through it. A move keeps the rectangle on the photo.
//
// The rectangle is kept in this view's coordinates with y up (workspace::ViewRect), in points. Main
// thread only.
#pragma once

#include "workspace/YUpFrame.h"

#include <QWidget>

class MyCustomButton;
class ScribblePane;
class QMouseEvent;

namespace ui {
struct Notification;
}

class RectangleMarkerView : public QWidget {
    Q_OBJECT

public:
    // The handles' tags.
    static constexpr int kLeftTop = 401;
    static constexpr int kLeftBottom = 402;
    static constexpr int kRightTop = 403;
    static constexpr int kRightBottom = 404;
    // A resize that leaves a side at this many points or fewer is refused.
    static constexpr double kMinSide = 25;

    explicit RectangleMarkerView(QWidget* parent = nullptr);
    ~RectangleMarkerView() override;

    // The pane that receives the events this view passes on; not owned.
    void setScribbleView(ScribblePane* scribbleView) { m_scribbleView = scribbleView; }

    // Stores the rectangle; the view and its handles follow 0.05 s later.
    void setRectangleRect(const workspace::ViewRect& rect);
    workspace::ViewRect getRectangleRect() const { return m_rectangleRect; }

    // Redraws and places the handles; placing them by the rectangle alone.
    void setViewsFrame();
    void updateButtonViewsFrame();

    // Observers of "customBtnMouseDown" (a handle was pressed or released) and "moveCustomButton" (a
    // handle was dragged by a total movement).
    void customBtnMouseDown(const ui::Notification& notification);
    void changeRectangleRect(const ui::Notification& notification);

    // The tag of the handle being held, -1 when none.
    int getResponserViewTag() const { return m_nResponserViewTag; }

    void setCanMove(bool canMove) { m_bCanMove = canMove; }
    bool isCanMove() const { return m_bCanMove; }

    MyCustomButton* handle(int tag) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void passToScribblePane(const QMouseEvent& event);
    // `rect` moved back onto the photo the scribble pane shows (covering it along a side longer than the
    // photo's); as it is when no photo is shown.
    workspace::ViewRect keptOnPhoto(workspace::ViewRect rect) const;

    ScribblePane* m_scribbleView = nullptr;
    MyCustomButton* m_btnLeftTop;
    MyCustomButton* m_btnLeftBottom;
    MyCustomButton* m_btnRightTop;
    MyCustomButton* m_btnRightBottom;
    workspace::ViewRect m_rectangleRect;
    workspace::ViewRect m_prevRectangleRect; // at the handle press or move start; zero after a move
    workspace::ViewPoint m_prevPoint;        // window location of the move's press
    int m_nResponserViewTag = -1;
    bool m_bCanMove = false;
};
