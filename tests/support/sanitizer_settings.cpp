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
#include <gtest/gtest.h>
#include <opencv2/core/utility.hpp>

#include <cstdlib>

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
