// What the scene tests share: the headless GL context of the test process and a read-back helper.
#pragma once

#include "platform/scene/scene.h"
#include "support/gl_environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace scene_test {

using test_support::ReadPixels;

} // namespace scene_test
