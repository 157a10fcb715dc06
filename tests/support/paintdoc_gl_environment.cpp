// The headless GL context of the paint document engine's tests and of the others that share their fixtures
// (test_support_paintdoc). Every canvas's shared GL objects are freed before the context goes.
#include "support/gpu_test_support.h"

#include "gpu/CDWContextInfo.h"
#include "support/gl_environment.h"

void gpu_test::FreeEveryCanvas() {
    CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
    while (!registry->m_vectorObject.empty()) registry->FreeAll(registry->m_vectorObject.front().context);
    while (!registry->m_vectorContext.empty()) registry->FreeAll(registry->m_vectorContext.back());
}

namespace {
const bool g_registered = test_support::RegisterHeadlessGL(gpu_test::FreeEveryCanvas);
}
