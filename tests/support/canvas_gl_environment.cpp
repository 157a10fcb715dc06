// The headless GL context of the canvas view's tests; the engine's per-context GL objects go before it.
#include "gpu/CDWContextInfo.h"
#include "support/gl_environment.h"

namespace {

const bool g_registered = test_support::RegisterHeadlessGL([] {
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    while (!registry->m_vectorObject.empty()) registry->FreeAll(registry->m_vectorObject.front().context);
});

} // namespace
