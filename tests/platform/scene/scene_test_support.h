// A headless GL context for the scene tests, made once per test process, with a 64 x 64 screen whose
// design size matches it; and a read-back helper.
#pragma once

#include "platform/gl/headless_context.h"
#include "platform/scene/scene.h"

#include <gtest/gtest.h>

#include <vector>

namespace scene_test {

class GLEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        m_context = platform::gl::HeadlessContext::Create(64, 64, &error);
        ASSERT_NE(m_context, nullptr) << error;
        cocos2d::CCDirector::sharedDirector()->setDesignResolutionSize(64, 64);
    }
    void TearDown() override {
        cocos2d::CCShaderCache::purgeSharedShaderCache();
        m_context.reset();
    }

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
