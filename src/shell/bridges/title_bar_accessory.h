// Placing a small view in a window's title bar strip.
//
// The geometry is that of a window whose frame view holds the title bar above the content view (origin at
// the bottom left): the view keeps its own x and width, sits 2 points above the content with the title
// bar's height less 4, and keeps its distance to the nearer side edge (left when its x is at most half the
// window's width, else right) and to the top.
//
// The title bar itself belongs to the window manager, where no widget can go; so the view is placed in
// the window at the top of its client area, over the content, with that height, and follows the window's
// width as the geometry says. Without a window-manager title bar (no decoration) its height is 0.
// Thread: main only.
#pragma once

#include <QRectF>
#include <QSizeF>

class QWidget;

// Autoresizing margins: flexible left, right and bottom.
inline constexpr int kViewMinXMargin = 1;
inline constexpr int kViewMaxXMargin = 4;
inline constexpr int kViewMinYMargin = 8;

struct TitleBarPlacement {
    QRectF frame; // in the frame view, origin at the bottom left
    int autoresizingMask = 0;
};

// The view's frame and margins for a frame view of `frameSize` whose content view is `contentHeight`
// high, given the view's current frame (the x argument of the placing call is not used).
TitleBarPlacement placeViewInTitleBar(const QSizeF& frameSize, double contentHeight, const QRectF& viewFrame);

// The height of the window's frame less its client area: the window manager's title bar.
double heightOfTitleBar(const QWidget* window);
// Makes `view` a child of `window` at the top of its client area as placeViewInTitleBar says, keeping its
// margin to the nearer side edge when the window is resized. `x` is not used (the view keeps its x).
void addViewToTitleBar(QWidget* window, QWidget* view, double x);
