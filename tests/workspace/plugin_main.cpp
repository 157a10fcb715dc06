// The plug-in's tests run over a real X server (the overlay stacks over a GL view; the tutorial is a web
// view). Everything they write goes to a folder of their own: settings, caches, the web engine's
// profile, the temporary folder.
#include "support/temp_dir.h"
#include "support/xvfb_main.h"

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

void beforeApplication() {
    static test_support::TempDir home("plugin-tests");
    for (const char* variable : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        const std::string folder = home.File(variable);
        std::filesystem::create_directories(folder);
        ::setenv(variable, folder.c_str(), 1);
    }
    // The program's temporary folder then lies under the TMPDIR above.
    ::unsetenv("XDG_RUNTIME_DIR");
    // The web engine's sandbox refuses to run as root.
    if (::geteuid() == 0) ::setenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox", 1);
    // The web view shares GL contexts with the window it lies in.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

} // namespace

int main(int argc, char** argv) { return test_support::runTestsOnXvfb(argc, argv, beforeApplication); }
