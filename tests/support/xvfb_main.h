// The body of the main function of test programs whose widgets need a real X server (GL views, windows
// stacked over them, a web view): an Xvfb of the program's own, then a QApplication on the xcb platform.
// Listing the tests needs neither.
#pragma once

namespace test_support {

// Starts the server, runs `beforeApplication` (when given; settings that must precede the application
// object), makes the application and runs every test. Returns the tests' result, 1 without a server.
int runTestsOnXvfb(int argc, char** argv, void (*beforeApplication)() = nullptr);

} // namespace test_support
