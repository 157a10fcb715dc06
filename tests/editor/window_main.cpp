// The kit's drawing tests run in real windows: a QApplication on the xcb platform over an Xvfb server
// that this test program starts for itself (listing the tests needs neither).
#include "support/xvfb_main.h"

int main(int argc, char** argv) { return test_support::runTestsOnXvfb(argc, argv); }
