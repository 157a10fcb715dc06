// One of the four corner handles of the target rectangle: a 30 x 30 point picture that reports its drag
// through notifications, so the rectangle view resizes the rectangle from the corner opposite to it.
//
// A press stops the running cut and announces the handle's tag; every drag step announces the total
// movement since the press (points, y up); the release, or the workspace's "mouse left the handle"
// notification during a drag, announces -1 and asks for a new cut. Main thread only.
#pragma once

#include "workspace/YUpFrame.h"

#include <QImage>
#include <QWidget>

#include <optional>

class QMouseEvent;

class MyCustomButton : public QWidget {
    Q_OBJECT

public:
    static constexpr int kSide = 30; // points

    MyCustomButton(int tag, QWidget* parent);
    ~MyCustomButton() override;

    int tag() const { return m_tag; }

    // The handle's own reactions, also reached when the rectangle view passes a drag on to it.
    void mouseDown(const QMouseEvent& event);
    void mouseDragged(const QMouseEvent& event);
    // Ends a drag: the rectangle view forgets the handle and a new cut is asked for. Without a drag
    // under way nothing happens, so one "mouse left" notification asks for one cut, not one per handle.
    void mouseUp();

    // Posts "changeTrimap".
    void postChangeTrimp();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    const int m_tag;
    QImage m_picture;                               // "mat-button.png"; null when the resource is missing
    std::optional<workspace::ViewPoint> m_prePoint; // window location of the press while dragging
};
