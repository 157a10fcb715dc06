// The editor's drawing tests' fixture: a real window of Width x Height points (400 x 300 unless a test
// needs another) for each test, a picture of what
// it shows kept in the build folder (EDITOR_WINDOW_PICTURES), and a check of the colour at a design point.
#pragma once

#include "support/scene_window.h"

#include <gtest/gtest.h>

#include <string>

namespace editor_window_test {

using test_support::Rgba;

template <int Width, int Height> class SizedWindowTest : public ::testing::Test {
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
        return test_support::ShowsColour(image, cocos2d::CCPoint(x, y), expected);
    }

    test_support::SceneWindow window{Width, Height};
};

using WindowTest = SizedWindowTest<400, 300>;

} // namespace editor_window_test
