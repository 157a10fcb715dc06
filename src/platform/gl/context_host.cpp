// The process's one registered context host and the thread that owns it.
#include "context_host.h"

#include <atomic>
#include <thread>

namespace platform::gl {

namespace {
// Atomic: other threads only read them, to find that they are not the context's thread.
std::atomic<ContextHost*> g_host{nullptr};
std::atomic<std::thread::id> g_owner{};
} // namespace

ContextHost* GetContextHost() { return g_host.load(); }

void SetContextHost(ContextHost* host) {
    g_owner.store(host ? std::this_thread::get_id() : std::thread::id());
    g_host.store(host);
}

bool IsContextThread() { return g_host.load() != nullptr && g_owner.load() == std::this_thread::get_id(); }

} // namespace platform::gl
