// Registers the one headless GL context of the scene tests.
#include "scene_test_support.h"

namespace {
const auto* const g_env = ::testing::AddGlobalTestEnvironment(new scene_test::GLEnvironment);
}
