// What the scene tests share: the headless GL context of the test process, a read-back helper, and a
// fixture with a running scene.
#pragma once

#include "platform/scene/scene.h"
#include "platform/scene/scene_graph.h"
#include "support/gl_environment.h"

#include <gtest/gtest.h>

#include <vector>

namespace scene_test {

using test_support::ReadPixels;

// A running scene for each test, ended (and the autorelease pool drained) afterwards, so no node or
// registration leaks from one test into the next.
class RunningSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_scene = cocos2d::CCScene::create();
        cocos2d::CCDirector::sharedDirector()->runWithScene(m_scene);
    }
    void TearDown() override {
        cocos2d::CCDirector::sharedDirector()->runWithScene(nullptr);
        cocos2d::CCPoolManager::sharedPoolManager()->drain();
    }

    cocos2d::CCScene* m_scene = nullptr;
};

} // namespace scene_test
