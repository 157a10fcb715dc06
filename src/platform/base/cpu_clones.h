// Hot loops compiled twice, for AVX2 and for any x86-64, with the version chosen when the program loads.
// ThreadSanitizer builds keep one version: the loader runs the version chooser before the sanitizer's run
// time is ready, and the instrumented chooser would crash the program at start-up.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define AVX2_CLONES
#else
#define AVX2_CLONES __attribute__((target_clones("avx2", "default")))
#endif
