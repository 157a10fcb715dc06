// The main function of the test programs of Qt code: an application object on Qt's offscreen platform,
// so widgets, timers, modal runs and drag-and-drop events run on Qt's own event loop without a display.
#include <QApplication>

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
