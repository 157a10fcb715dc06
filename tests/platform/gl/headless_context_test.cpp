// The headless context: it comes up on the software renderer without a display, stands in for the
// screen with a framebuffer of its size, and registers itself as the context host.
#include "platform/gl/headless_context.h"

#include <epoxy/gl.h>
#include <gtest/gtest.h>

#include <cstdlib>

namespace platform::gl {
namespace {

TEST(HeadlessContext, RunsOnSoftwareRendererWithScreenFramebuffer) {
    // No display server is needed.
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    std::string error;
    auto ctx = HeadlessContext::Create(32, 16, &error);
    ASSERT_NE(ctx, nullptr) << error;
    EXPECT_EQ(GetContextHost(), ctx.get());
    const std::string renderer = ctx->Renderer();
    EXPECT_TRUE(renderer.find("llvmpipe") != std::string::npos ||
                renderer.find("softpipe") != std::string::npos)
        << renderer;
    EXPECT_GE(epoxy_gl_version(), 21);

    GLint bound = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), ctx->DefaultFramebuffer());
    EXPECT_NE(ctx->DefaultFramebuffer(), 0u);
    EXPECT_EQ(ctx->Width(), 32);
    EXPECT_EQ(ctx->Height(), 16);

    // The screen stand-in holds pixels: clear it and read a corner back.
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    unsigned char px[4] = {};
    glReadPixels(31, 15, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 255);
    EXPECT_EQ(px[3], 255);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

    // Releasing and taking the context again rebinds the screen.
    ctx->DoneCurrent();
    ASSERT_TRUE(ctx->MakeCurrent());
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &bound);
    EXPECT_EQ(static_cast<unsigned>(bound), ctx->DefaultFramebuffer());

    ctx.reset();
    EXPECT_EQ(GetContextHost(), nullptr);
}

TEST(HeadlessContext, RefusesEmptyScreen) {
    std::string error;
    EXPECT_EQ(HeadlessContext::Create(0, 10, &error), nullptr);
    EXPECT_NE(error.find("positive size"), std::string::npos);
    EXPECT_EQ(GetContextHost(), nullptr);
}

} // namespace
} // namespace platform::gl
