// A GL context without a window, for tests and command-line tools: EGL on Mesa's surfaceless platform,
// a compatibility-profile desktop GL context on the software renderer, and an off-screen framebuffer of
// a chosen size standing in for the screen.
//
// Thread: the creating thread, which is then the GL thread of the process.
#pragma once

#include "context_host.h"

#include <memory>
#include <string>

namespace platform::gl {

class HeadlessContext final : public ContextHost {
public:
    // Creates the context, makes it current, binds a width x height RGBA8 "screen" framebuffer and
    // registers itself as the context host. nullptr and a sentence in `error` when EGL, the GL context
    // or the framebuffer cannot be made (no Mesa driver installed, for instance).
    static std::unique_ptr<HeadlessContext> Create(int width, int height, std::string* error = nullptr);

    // Unregisters (if registered), deletes the screen framebuffer and destroys the context.
    ~HeadlessContext() override;

    HeadlessContext(const HeadlessContext&) = delete;
    HeadlessContext& operator=(const HeadlessContext&) = delete;

    bool MakeCurrent() override;
    void DoneCurrent() override;
    unsigned DefaultFramebuffer() const override { return m_framebuffer; }
    int Width() const override { return m_width; }
    int Height() const override { return m_height; }

    // The GL_RENDERER string, to tell the software renderer in reports.
    std::string Renderer() const;

private:
    HeadlessContext() = default;

    void* m_display = nullptr; // EGLDisplay
    void* m_context = nullptr; // EGLContext
    unsigned m_framebuffer = 0;
    unsigned m_renderbuffer = 0;
    int m_width = 0;
    int m_height = 0;
};

} // namespace platform::gl
