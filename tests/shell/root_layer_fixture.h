// The root layer in the running program, for tests that hand it panels: the application started over a
// fresh home and caches folder (no plug-ins), its root layer with the real canvas view, ready once the
// live document exists; notifications posted on the engine's centre.
#pragma once

#include "shell/application/AppController.h"
#include "shell/application/MainView.h"

#include "platform/scene/CCNotificationCenter.h"
#include "support/env_guard.h"
#include "support/event_loop.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

class RootLayerPanels : public ::testing::Test {
protected:
    void SetUp() override {
        app = std::make_unique<AppController>(AppController::PluginSource{});
        ASSERT_TRUE(app->applicationDidFinishLaunching({0, 0, 800, 600}))
            << app->startupError().toStdString();
        root = app->application().getMainView();
        // The document opens on the director's ticks; it is there before the program is taken down.
        const std::string live = app->application().getTempFilePath();
        ASSERT_TRUE(test_support::spinUntil([&] { return std::filesystem::exists(live); }, 10));
    }
    void TearDown() override {
        if (app) app->shutdown();
    }
    static void post(const char* name, cocos2d::CCObject* object = nullptr) {
        cocos2d::CCNotificationCenter::sharedNotificationCenter()->postNotification(name, object);
    }
    static int observers(const char* name) {
        return cocos2d::CCNotificationCenter::sharedNotificationCenter()->observerCount(name);
    }

    test_support::TempDir home{"root-layer-panels"};
    test_support::EnvGuard homeVar{"HOME", home.Path().c_str()};
    test_support::EnvGuard caches{"XDG_CACHE_HOME", home.File("cache").c_str()};
    bool cacheMade = std::filesystem::create_directories(home.File("cache"));
    std::unique_ptr<AppController> app;
    MainView* root = nullptr;
};
