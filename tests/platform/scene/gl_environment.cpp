// The scene tests run in the one headless GL context of the test process. Objects a test autoreleased
// with no frame to drain them are released before the context goes (their textures need it), so that a
// suite run alone in its process does not report them as leaks.
#include "support/gl_environment.h"

#include "platform/scene/CCPoolManager.h"

namespace {
const bool g_registered =
    test_support::RegisterHeadlessGL([] { cocos2d::CCPoolManager::sharedPoolManager()->drain(); });
}
