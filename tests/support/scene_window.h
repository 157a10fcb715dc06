// A real window for the drawing tests of the scene layer and the widget kit: a GL widget on the test
// program's X server that, while it lives, is the director's GL view (its size is the design size) and
// the GL context host, with a running scene of its own. draw() paints the running scene into the window
// and reads back what it shows; touches at world points go through the window's view into the real
// touch dispatcher; the clock is the harness's (SceneClock), which only draws inside a paint.
//
// The GL context stays current between paints, so that sprites made by a test get their textures in it;
// the texture and shader caches are emptied when the window goes, with its context.
//
// Needs a QApplication on an X server (support/xvfb_main.h). One window at a time; main thread only.
#pragma once

#include "support/scene_harness.h"

#include "platform/scene/ccTypes.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>
#include <opencv2/core.hpp>

#include <memory>
#include <string>

namespace cocos2d {
class CCScene;
}

namespace test_support {

class SceneWindow {
public:
    // Shows a `width` x `height` window and waits (polling, with a generous deadline) until it is on the
    // screen with its GL context; ready() tells whether it got there.
    SceneWindow(int width, int height);
    ~SceneWindow();
    SceneWindow(const SceneWindow&) = delete;
    SceneWindow& operator=(const SceneWindow&) = delete;

    bool ready() const;
    cocos2d::CCScene* scene() const { return m_scene; }
    TouchInjector& touches() { return *m_touches; }

    // Paints the running scene (what drawing the director's tick does) and returns the window's pixels,
    // top row first.
    QImage draw();
    // The colour at a design point (x right, y up) of an image from draw().
    static QColor colourAt(const QImage& image, const cocos2d::CCPoint& point);
    // Writes `image` as PNG to `folder`/`name` (making the folder); false when it cannot.
    static bool save(const QImage& image, const std::string& folder, const std::string& name);

private:
    class View;
    std::unique_ptr<View> m_view;
    std::unique_ptr<TouchInjector> m_touches;
    cocos2d::CCScene* m_scene = nullptr;
    cocos2d::CCSize m_previousDesign;
};

// Whether two colours differ by at most `tolerance` in each of red, green and blue.
bool SameColour(const QColor& a, const QColor& b, int tolerance = 8);
// Whether `image` (from draw()) shows `expected` at design point `at` (SameColour), saying what it shows
// instead.
::testing::AssertionResult ShowsColour(const QImage& image, const cocos2d::CCPoint& at,
                                       const QColor& expected);
// An opaque colour as the RGBA scalar that pictures are made of (support/resource_override.h).
cv::Scalar Rgba(const QColor& colour);

} // namespace test_support
