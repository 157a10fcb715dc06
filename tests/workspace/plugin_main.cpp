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

#if defined(__SANITIZE_ADDRESS__)
// The web engine's browser core deletes some of its own objects through a pointer of another size, which
// AddressSanitizer reports from inside the library whenever a page goes away. That one check is off in this
// program, the only test program that runs the web view; everything else stays as in every test program.
extern "C" const char* __asan_default_options() {
    return "intercept_tls_get_addr=0:new_delete_type_mismatch=0";
}
#endif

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
