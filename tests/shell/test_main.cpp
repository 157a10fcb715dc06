// The shell's widgets are tested for real: a QApplication on the xcb platform over an Xvfb server that
// this test process starts for itself (listing the tests needs neither).
#include "support/xvfb_main.h"

int main(int argc, char** argv) { return test_support::runTestsOnXvfb(argc, argv); }
