// The one conversion between the panes' y-up geometry and Qt's y-down widgets.
#include "YUpFrame.h"

#include <gtest/gtest.h>

using workspace::ViewPoint;
using workspace::ViewRect;
using workspace::YUpFrame;

TEST(YUpFrame, RectanglesKeepTheirAreaAndRoundTrip) {
    struct Case {
        double frameHeight;
        ViewRect up;
        QRectF qt;
    };
    const Case cases[] = {
        {400, {0, 0, 100, 50}, {0, 350, 100, 50}},           // bottom-left corner
        {400, {10, 350, 100, 50}, {10, 0, 100, 50}},         // touching the top
        {400, {15.5, 20, 100, 50}, {15.5, 330, 100, 50}},    // fractional origin
        {300, {-10, -10, 30, 30}, {-10, 280, 30, 30}},       // partly outside, below
        {300.5, {0, 0.25, 10, 10.5}, {0, 289.75, 10, 10.5}}, // fractional height
    };
    for (const Case& c : cases) {
        const YUpFrame frame(c.frameHeight);
        EXPECT_EQ(frame.toQt(c.up), c.qt) << c.up.x << "," << c.up.y;
        EXPECT_EQ(frame.fromQt(c.qt), c.up);
    }
}

TEST(YUpFrame, PointsFlipAboutTheHeightAndMovementsChangeSign) {
    const YUpFrame frame(200);
    EXPECT_EQ(frame.toQt(ViewPoint{5, 0}), QPointF(5, 200));
    EXPECT_EQ(frame.fromQt(QPointF(5, 0)), (ViewPoint{5, 200}));
    // Dragging downward on screen is a negative y movement in the panes' geometry.
    const ViewPoint a = frame.fromQt(QPointF(10, 50)), b = frame.fromQt(QPointF(10, 80));
    EXPECT_EQ(b.y - a.y, -30);
}
