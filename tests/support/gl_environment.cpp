// The headless GL environment of the tests (see gl_environment.h).
#include "support/gl_environment.h"

#include "platform/gl/headless_context.h"
#include "platform/scene/headless_scene.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

namespace test_support {

namespace {

// GoogleTest calls SetUp once before the first test and TearDown once after the last, so one
// context serves every test of the process.
class HeadlessGLEnvironment : public ::testing::Environment {
public:
    explicit HeadlessGLEnvironment(std::function<void()> beforeRelease)
        : m_beforeRelease(std::move(beforeRelease)) {}
    void SetUp() override {
        std::string error;
        m_context = cocos2d::CreateHeadlessScene(64, 64, &error);
        // A failed creation ends SetUp with the error text that CreateHeadlessScene reported.
        ASSERT_NE(m_context, nullptr) << error;
    }
    void TearDown() override {
        // Runs before the release, while the context is still current.
        if (m_beforeRelease) m_beforeRelease();
        cocos2d::ReleaseHeadlessScene(m_context);
    }

private:
    std::function<void()> m_beforeRelease;
    std::unique_ptr<platform::gl::HeadlessContext> m_context;
};

} // namespace

bool RegisterHeadlessGL(std::function<void()> beforeRelease) {
    ::testing::AddGlobalTestEnvironment(new HeadlessGLEnvironment(std::move(beforeRelease)));
    return true;
}

std::vector<unsigned char> ReadPixels(int x, int y, int w, int h) {
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    // Rows are read with no padding into the w * h * 4 buffer: a 2 x 3 read fills 24 bytes, lowest
    // row first.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return pixels;
}

} // namespace test_support
