// Libraries stay loaded to the end so that what they hold is not reported as leaked (see below).
#include "xvfb_main.h"

#include "xvfb_server.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <dlfcn.h>
#include <link.h>

namespace test_support {

namespace {

// Qt unloads its platform plugins, and with them the GL driver, when the application goes; what they
// still hold would then look leaked to the leak checker. Every loaded library stays mapped instead.
void KeepLibrariesLoaded() {
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void*) {
            if (info->dlpi_name && *info->dlpi_name)
                dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
            return 0;
        },
        nullptr);
}

} // namespace

int runTestsOnXvfb(int argc, char** argv, void (*beforeApplication)()) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    auto server = std::make_unique<XvfbServer>();
    if (server->display().empty()) {
        std::fprintf(stderr, "no X server for the widget tests: %s\n", server->error().c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    if (beforeApplication) beforeApplication();
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        KeepLibrariesLoaded();
    }
    return result;
}

} // namespace test_support
