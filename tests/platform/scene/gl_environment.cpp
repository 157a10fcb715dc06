// The scene tests run in the one headless GL context of the test process.
#include "support/gl_environment.h"

namespace {
const bool g_registered = test_support::RegisterHeadlessGL();
}
