// The process's one registered context host.
#include "context_host.h"

namespace platform::gl {

namespace {
ContextHost* g_host = nullptr;
}

ContextHost* GetContextHost() { return g_host; }

void SetContextHost(ContextHost* host) { g_host = host; }

} // namespace platform::gl
