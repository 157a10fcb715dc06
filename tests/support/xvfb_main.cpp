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
    // The tests need no desktop bus. Menu bars stay in their windows rather than ask the bus for a global
    // menu. The X platform's accessibility bridge, which nothing keeps out, starts Qt's bus thread anyway;
    // with a bus address of no transport it connects nowhere, where on a desktop it would publish every
    // widget of the tests to the desktop's accessibility registry, which slows them down many times.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeMenuBar);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    qunsetenv("AT_SPI_BUS_ADDRESS");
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
