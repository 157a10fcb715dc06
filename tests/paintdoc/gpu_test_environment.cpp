// The one headless GL context of the paint document engine's tests: a 64 x 64 screen whose design size
// matches it. Every canvas's shared GL objects are freed before the context goes.
#include "paintdoc/CDWContextInfo.h"
#include "platform/scene/headless_scene.h"

#include <gtest/gtest.h>

namespace {

class GpuEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        m_context = cocos2d::CreateHeadlessScene(64, 64, &error);
        ASSERT_NE(m_context, nullptr) << error;
    }
    void TearDown() override {
        CDWContextInfo* registry = CDWContextInfo::GetCDWContextInfo();
        while (!registry->m_vectorObject.empty()) registry->FreeAll(registry->m_vectorObject.front().context);
        cocos2d::ReleaseHeadlessScene(m_context);
    }

private:
    std::unique_ptr<platform::gl::HeadlessContext> m_context;
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new GpuEnvironment);

} // namespace
