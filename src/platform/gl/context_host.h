// The hook between the engines' GL drawing and whoever owns the GL context.
//
// The engines never create a context: the program's window (a GL widget) or, in tests and tools, the
// headless context below registers itself here as the host. The engines draw on the host's thread into
// framebuffer objects of their own; screen draws go to whatever framebuffer the host has bound, which is
// the window's own framebuffer (not necessarily 0) while it paints.
#pragma once

#include "platform/base/fatal_assert.h"

namespace platform::gl {

class ContextHost {
public:
    virtual ~ContextHost() = default;

    // Makes the context current on the calling thread; false when the host cannot (window gone).
    virtual bool MakeCurrent() = 0;
    // Releases the context from the calling thread.
    virtual void DoneCurrent() = 0;
    // The framebuffer that stands for the screen: the window's framebuffer, or the headless context's
    // off-screen stand-in. Bound when the host makes the context current.
    virtual unsigned DefaultFramebuffer() const = 0;
    // Size of that framebuffer in pixels.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
};

// The current host, or nullptr. Main thread only; the host outlives its registration (it unregisters
// itself with SetContextHost(nullptr) before it goes). The thread that registers a host owns its context.
ContextHost* GetContextHost();
void SetContextHost(ContextHost* host);

// True on the thread that registered the current host; false on every other thread and while no host
// is registered. Any thread.
bool IsContextThread();

} // namespace platform::gl

// GL objects check it where they make GL objects and where they draw: a GL call from another thread
// goes to no context, or to one that thread shares with nothing, and fails silently.
#define ASSERT_CONTEXT_THREAD()                                                                              \
    FATAL_ASSERT_MSG(::platform::gl::IsContextThread(), "on the thread that owns the GL context")
