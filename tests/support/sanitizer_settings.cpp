// Settings of the sanitizer runs, compiled into every test executable (test_support's interface source).
// - Leaks that system libraries keep until exit are not reported.
// - Mesa's software renderer draws on the calling thread: its worker threads are not instrumented; under
//   ThreadSanitizer its shader cache, whose writer threads it cannot follow, is off.
// - Under ThreadSanitizer OpenCV's parallel loops run serially: its thread pool's joins are invisible to the
//   sanitizer, which would report every parallel loop. ThreadSanitizer stops at the first report; lock
//   orders inside GDAL (reached by OpenCV's codecs, never with our locks held) are its own affair. Death
//   tests start a fresh copy of the test program (the process has threads: the save thread, the GL
//   driver's), and a forked child of a test may start threads of its own.
// - Under ThreadSanitizer Qt's own thread pool (large image conversions, scaling and blending split into
//   parts) hands its work over and back through Qt's uninstrumented atomics: races reported with a frame
//   inside Qt are not ours to see.
// - Under AddressSanitizer the exit waits for Qt's desktop-bus thread to be gone before the libraries'
//   finalisers run (see below).
#include "poll.h"

#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#if defined(__SANITIZE_ADDRESS__)
// What system libraries keep for the life of the process: fontconfig's configuration (labels look fonts
// up), the desktop bus client that Qt's X platform loads, and the web engine (the tutorial's web view),
// whose browser core keeps its process-wide state to the end.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\nleak:libdbus-1.so\nleak:libQt6WebEngineCore.so\n";
}
// LeakSanitizer's own record of the dynamic TLS of dlopen'ed libraries (the GL driver's) goes stale now and
// then with this C library, and its scan at exit then dies ("Tracer caught signal 11"). Untracked, those
// blocks are plain heap blocks reached through each thread's TLS vector: the leak check loses nothing. Weak:
// a test program without GL may set options of its own.
extern "C" __attribute__((weak)) const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }

namespace {

// Qt's desktop-bus thread, which the X platform's accessibility bridge starts with the first widget shown
// (there is no switch to keep the bridge out), is stopped at exit by a static destructor of Qt's bus
// library. That destructor returns when the thread says it is done, before the thread's own key
// destructors have run; one of them drops the thread's reference to its Qt thread data, and Qt's core
// library deletes that key in its finaliser. On a loaded machine the thread may run on only after that
// finaliser: the thread data (152 bytes, with two blocks under it) is then lost, and the leak check, which
// runs last, reports it. Its stack, cut at Qt's core library, names nothing a suppression could match
// without hiding every leak that passes through that library, so the exit waits for the thread instead.
// Qt names a thread after its class, and the kernel keeps 15 characters of it.
bool QtBusThreadRuns() {
    std::error_code error;
    for (std::filesystem::directory_iterator task("/proc/self/task", error), end; !error && task != end;
         task.increment(error)) {
        std::ifstream comm(task->path() / "comm");
        std::string name;
        if (std::getline(comm, name) && name == "QDBusConnection") return true;
    }
    return false;
}

// Registered at start, before Qt's bus library makes its thread: exit handlers run in reverse order, so this
// one runs after that library's destructor has stopped the thread, and before the libraries' finalisers.
void AwaitQtBusThreadEnd() {
    test_support::pollUntil([] { return !QtBusThreadRuns(); });
}

} // namespace
#endif

#if defined(__SANITIZE_THREAD__)
extern "C" const char* __tsan_default_options() {
    return "halt_on_error=1:second_deadlock_stack=1:die_after_fork=0";
}
// Qt's threads and the glib main loop under its event dispatcher are not instrumented: races reported
// with every frame inside them are theirs (glib's allocator freeing a block another Qt thread allocated).
extern "C" const char* __tsan_default_suppressions() {
    return "deadlock:libgdal.so\nrace:libQt6Core.so\nrace:libQt6Gui.so\nrace:libglib-2.0.so\n";
}
#endif

namespace {

struct SanitizerSettings {
    SanitizerSettings() {
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
        setenv("LP_NUM_THREADS", "0", 0);
#endif
#if defined(__SANITIZE_ADDRESS__)
        std::atexit(AwaitQtBusThreadEnd);
#endif
#if defined(__SANITIZE_THREAD__)
        // The driver's shader cache writes on threads of its own, which meet at a barrier that the
        // sanitizer cannot follow: without the cache there are no such threads.
        setenv("MESA_SHADER_CACHE_DISABLE", "true", 0);
        cv::setNumThreads(1);
        GTEST_FLAG_SET(death_test_style, "threadsafe");
#endif
    }
};

const SanitizerSettings g_settings;

} // namespace
