// Title bar accessories.
#include "title_bar_accessory.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace {

// Keeps a view's distance to its window's right edge when the window is resized.
class RightMarginKeeper : public QObject {
public:
    // The margin is measured once, when the keeper is made. QWidget's right() is x + width − 1,
    // which is why move adds 1 back. With a window 800 wide and a view at x 700 that is 60 wide,
    // right() is 759 and the margin is 41. On a resize to 1000, x = 1000 − 41 − 60 + 1 = 900. The
    // keeper is a child of the view, so it goes with the view.
    RightMarginKeeper(QWidget* window, QWidget* view)
        : QObject(view), m_view(view), m_margin(window->width() - view->geometry().right()) {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Resize && m_view) {
            auto* window = static_cast<QWidget*>(watched);
            m_view->move(window->width() - m_margin - m_view->width() + 1, m_view->y());
        }
        return false;
    }

private:
    QPointer<QWidget> m_view;
    int m_margin;
};

} // namespace

// For a frame 620 high over content 600 high, the title bar is 20, so the frame gets y 602 and
// height 16. A view in the left half gets the flexible right margin, so it keeps its left
// distance; any other view keeps its right distance.
TitleBarPlacement placeViewInTitleBar(const QSizeF& frameSize, double contentHeight,
                                      const QRectF& viewFrame) {
    const double titleBar = frameSize.height() - contentHeight;
    TitleBarPlacement placement;
    placement.frame = QRectF(viewFrame.x(), contentHeight + 2, viewFrame.width(), titleBar - 4);
    placement.autoresizingMask = viewFrame.x() <= frameSize.width() / 2 ? kViewMaxXMargin | kViewMinYMargin
                                                                        : kViewMinXMargin | kViewMinYMargin;
    return placement;
}

double heightOfTitleBar(const QWidget* window) {
    // The window manager's decoration is counted in frameGeometry only, so without decoration this
    // is 0.
    return window->frameGeometry().height() - window->geometry().height();
}

void addViewToTitleBar(QWidget* window, QWidget* view, double x) {
    (void)x;
    const double titleBar = heightOfTitleBar(window);
    const QSizeF frame(window->width(), window->height() + titleBar);
    const TitleBarPlacement placement =
        placeViewInTitleBar(frame, window->height(), QRectF(view->geometry()));
    view->setParent(window);
    // Its distance from the frame's top edge becomes its distance from the client area's top edge.
    const double fromTop = frame.height() - (placement.frame.y() + placement.frame.height());
    // Continuing the example, fromTop = 620 − (602 + 16) = 2. With no title bar the height would
    // be −4, so it is held at 0.
    view->setGeometry(int(placement.frame.x()), int(fromTop), int(placement.frame.width()),
                      int(std::max(0.0, placement.frame.height())));
    // Only views anchored to the right need the keeper; a child widget keeps its x on a resize
    // anyway.
    if (placement.autoresizingMask & kViewMinXMargin) new RightMarginKeeper(window, view);
    view->show();
    view->raise();
}
