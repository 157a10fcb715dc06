// The platform services are tested inside a real application object with Qt's offscreen platform, so the
// deferred calls, modal runs and widgets run on Qt's own event loop without a display.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
