// The editor's drawing tests' fixture: a real window of 400 x 300 points for each test, a picture of what
// it shows kept in the build folder (EDITOR_WINDOW_PICTURES), and a check of the colour at a design point.
#pragma once

#include "support/scene_window.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>

#include <string>

namespace editor_window_test {

// An opaque colour as the RGBA of support/resource_override.h's pictures.
inline cv::Scalar Rgba(const QColor& c) { return cv::Scalar(c.red(), c.green(), c.blue(), 255); }

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(window.ready()) << "the window got no GL context"; }

    // Draws the scene, keeps the picture and returns it.
    QImage Draw(const std::string& name) {
        const QImage image = window.draw();
        EXPECT_TRUE(test_support::SceneWindow::save(image, EDITOR_WINDOW_PICTURES, name)) << name;
        return image;
    }
    // Whether the window shows `expected` at design point (x, y), with a message saying what it shows.
    static ::testing::AssertionResult Shows(const QImage& image, float x, float y, const QColor& expected) {
        const QColor found = test_support::SceneWindow::colourAt(image, cocos2d::CCPoint(x, y));
        if (test_support::SameColour(found, expected)) return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure() << "at (" << x << ", " << y << ") " << found.name().toStdString()
                                             << " instead of " << expected.name().toStdString();
    }

    test_support::SceneWindow window{400, 300};
};

} // namespace editor_window_test
