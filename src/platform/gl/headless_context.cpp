// Headless EGL context. Mesa's surfaceless platform needs neither a display server nor a GPU; forcing
// the software renderer keeps results identical on developer machines with a GPU and on CI without one.
#include "headless_context.h"

#include <epoxy/egl.h>
#include <epoxy/gl.h>

#include <dlfcn.h>
#include <link.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace platform::gl {

namespace {

void SetError(std::string* error, const std::string& text) {
    if (error) *error = text;
}

// Call this straight after the failing EGL call: eglGetError reports and clears the last error of
// the calling thread, so any EGL call in between would replace the code shown. A long `what` is
// cut off to fit the 128-byte buffer.
std::string EglErrorText(const char* what) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "%s failed (EGL error 0x%04x)", what,
                  static_cast<unsigned>(eglGetError()));
    return buf;
}

// Keeps the GL driver's libraries mapped after the context goes, so that leak reports of sanitizer builds
// (the driver keeps caches until exit) can name the library they come from.
void PinDriverLibraries() {
    // Walks every object loaded into the process and re-opens only the driver's ones.
    // RTLD_NODELETE keeps each of them mapped even after the driver's own dlclose.
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            const char* name = info->dlpi_name;
            if (name && (std::strstr(name, "_dri.so") || std::strstr(name, "libgallium") ||
                         std::strstr(name, "libLLVM") || std::strstr(name, "libEGL_mesa"))) {
                // A second reference that is never dropped; RTLD_NOLOAD loads nothing new.
                dlopen(name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            }
            // Zero tells dl_iterate_phdr to go on to the next object, so all loaded objects are
            // visited.
            return 0;
        },
        nullptr);
}

} // namespace

std::unique_ptr<HeadlessContext> HeadlessContext::Create(int width, int height, std::string* error) {
    if (width <= 0 || height <= 0) {
        SetError(error, "the headless framebuffer needs a positive size");
        return nullptr;
    }
    // Keep a caller's explicit choice of driver; otherwise stay on the CPU renderer.
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);

    // Asked of EGL_NO_DISPLAY, this lists client extensions, so the platform can be checked before
    // any display exists.
    if (!epoxy_has_egl_extension(EGL_NO_DISPLAY, "EGL_MESA_platform_surfaceless")) {
        SetError(error, "EGL has no surfaceless platform (is Mesa's EGL driver libegl-mesa0 installed?)");
        return nullptr;
    }
    // Each handle is stored as soon as it exists, so an early return lets the destructor release
    // whatever was made so far.
    std::unique_ptr<HeadlessContext> ctx(new HeadlessContext);
    EGLDisplay display =
        eglGetPlatformDisplayEXT(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
    if (display == EGL_NO_DISPLAY || !eglInitialize(display, nullptr, nullptr)) {
        SetError(error, EglErrorText("opening the surfaceless EGL display"));
        return nullptr;
    }
    ctx->m_display = display;
    if (!eglBindAPI(EGL_OPENGL_API)) {
        SetError(error, EglErrorText("choosing desktop OpenGL"));
        return nullptr;
    }
    const EGLint attributes[] = {EGL_CONTEXT_MAJOR_VERSION, 2, EGL_CONTEXT_MINOR_VERSION, 1, EGL_NONE};
    // No config is passed because the context never gets a window surface and draws only into
    // framebuffer objects.
    EGLContext context = eglCreateContext(display, EGL_NO_CONFIG_KHR, EGL_NO_CONTEXT, attributes);
    if (context == EGL_NO_CONTEXT) {
        SetError(error, EglErrorText("creating the GL context"));
        return nullptr;
    }
    ctx->m_context = context;
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, context)) {
        SetError(error, EglErrorText("making the GL context current"));
        return nullptr;
    }
    // epoxy reports the version times ten, so OpenGL 2.1 is 21. The driver may hand back a newer
    // context than the one asked for.
    if (epoxy_gl_version() < 21) {
        SetError(error, "the GL context is older than OpenGL 2.1");
        return nullptr;
    }

    ctx->m_width = width;
    ctx->m_height = height;
    // A colour-only RGBA8 renderbuffer stands in for the screen; it has no depth or stencil. The
    // framebuffer stays bound when Create returns.
    glGenRenderbuffers(1, &ctx->m_renderbuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, ctx->m_renderbuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
    glGenFramebuffers(1, &ctx->m_framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, ctx->m_framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ctx->m_renderbuffer);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        SetError(error, "the headless screen framebuffer is incomplete");
        return nullptr;
    }
    glViewport(0, 0, width, height);
    PinDriverLibraries();
    // Registered only after every step has succeeded, so a failed Create never becomes the host.
    // The calling thread becomes the context thread.
    SetContextHost(ctx.get());
    return ctx;
}

HeadlessContext::~HeadlessContext() {
    // Unregistering first means GetContextHost no longer returns a host that is being torn down.
    if (GetContextHost() == this) SetContextHost(nullptr);
    auto display = static_cast<EGLDisplay>(m_display);
    if (!display) return;
    if (m_context) {
        // Deleting GL objects needs the context current. Binding 0 first keeps the framebuffer
        // from being deleted while it is still bound.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context));
        if (m_framebuffer) {
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &m_framebuffer);
        }
        if (m_renderbuffer) glDeleteRenderbuffers(1, &m_renderbuffer);
        // Released before it is destroyed, so the context is freed now rather than when it stops
        // being current.
        eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
        eglDestroyContext(display, static_cast<EGLContext>(m_context));
    }
    eglTerminate(display);
    eglReleaseThread();
}

bool HeadlessContext::MakeCurrent() {
    auto display = static_cast<EGLDisplay>(m_display);
    if (!eglMakeCurrent(display, EGL_NO_SURFACE, EGL_NO_SURFACE, static_cast<EGLContext>(m_context))) {
        return false;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glViewport(0, 0, m_width, m_height);
    return true;
}

void HeadlessContext::DoneCurrent() {
    eglMakeCurrent(static_cast<EGLDisplay>(m_display), EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
}

std::string HeadlessContext::Renderer() const {
    // This needs the context current on the calling thread. A null result gives "".
    const auto* text = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
    return text ? text : "";
}

} // namespace platform::gl
