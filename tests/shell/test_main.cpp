// The shell's widgets are tested for real: a QApplication on the xcb platform over an Xvfb server that
// this test process starts for itself (listing the tests needs neither).
#include "xvfb_server.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

#include <dlfcn.h>
#include <link.h>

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

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) return RUN_ALL_TESTS();
    auto server = std::make_unique<shell_test::XvfbServer>();
    if (server->display().empty()) {
        std::fprintf(stderr, "no X server for the widget tests: %s\n", server->error().c_str());
        return 1;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    int result = 0;
    {
        QApplication app(argc, argv);
        result = RUN_ALL_TESTS();
        KeepLibrariesLoaded();
    }
    return result;
}
