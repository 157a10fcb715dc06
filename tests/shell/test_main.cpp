// The shell's widgets are tested for real: a QApplication on the xcb platform over an Xvfb server that
// this test process starts for itself (listing the tests needs neither).
#include "xvfb_server.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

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
    }
    return result;
}
