// A headless GL context for the scene tests, made once per test process, with a 64 x 64 screen whose
// design size matches it; and a read-back helper.
#pragma once

#include "platform/scene/headless_scene.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace scene_test {

class GLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        m_context = cocos2d::CreateHeadlessScene(64, 64, &error);
        ASSERT_NE(m_context, nullptr) << error;
    }
    void TearDown() override { cocos2d::ReleaseHeadlessScene(m_context); }

private:
    std::unique_ptr<platform::gl::HeadlessContext> m_context;
};

// RGBA8 pixels of the bound framebuffer's rectangle, bottom row first.
inline std::vector<unsigned char> ReadPixels(int x, int y, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace scene_test
