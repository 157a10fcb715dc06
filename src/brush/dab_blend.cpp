// The inner loop of hard dabs: most of a dab's pixels share one coverage, so they are blended several at a
// time in 16-bit lanes, with AVX2 where the processor has it (chosen once at run time) and SSE2 otherwise.
//
// Why 16 bits suffice: top2 * C + rest * old <= top * 256 + (256 - top) * 255 = 65280 + top, which
// exceeds 65535 only when top = 256, that is rest = 0; the sum is then top2 * C <= 65536, and a
// saturating add that stops at 65535 still gives 255 after the shift, the clamped result.
#include "brush/dab_blend.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BRUSH_X86 1
#endif

namespace brush {
namespace {

// top2 * C for R, G, B and A, held to 16 bits as above.
struct Weighted {
    short r, g, b, a;
    Weighted(int top2, const int color[3])
        : r(weigh(top2, color[0])), g(weigh(top2, color[1])), b(weigh(top2, color[2])), a(weigh(top2, 256)) {}
    static short weigh(int top2, int c) { return static_cast<short>(std::min(65535, top2 * c)); }
};

using SpanKernel = int (*)(unsigned char*, int, int, const Weighted&);

#if BRUSH_X86
// Each returns how many leading pixels it blended; the caller finishes the rest.
int blend_sse2(unsigned char* pixels, int count, int rest, const Weighted& w) {
    const __m128i add = _mm_setr_epi16(w.r, w.g, w.b, w.a, w.r, w.g, w.b, w.a);
    const __m128i factor = _mm_set1_epi16(static_cast<short>(rest));
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        unsigned char* p = pixels + 4 * i;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i lo = _mm_unpacklo_epi8(old, zero);
        __m128i hi = _mm_unpackhi_epi8(old, zero);
        lo = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(lo, factor), add), 8);
        hi = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(hi, factor), add), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
    }
    // The last one to three pixels, loaded and stored without touching the bytes after them.
    if (i + 2 <= count) {
        unsigned char* p = pixels + 4 * i;
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i v =
            _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), factor), add), 8);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
        i += 2;
    }
    if (i < count) {
        unsigned char* p = pixels + 4 * i;
        int word;
        __builtin_memcpy(&word, p, 4);
        const __m128i old = _mm_cvtsi32_si128(word);
        const __m128i v =
            _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(old, zero), factor), add), 8);
        word = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
        __builtin_memcpy(p, &word, 4);
        i++;
    }
    return i;
}

// Unpacking and packing work within 128-bit lanes, which keeps each pixel's four bytes together.
__attribute__((target("avx2"))) int blend_avx2(unsigned char* pixels, int count, int rest,
                                               const Weighted& w) {
    const __m256i add =
        _mm256_setr_epi16(w.r, w.g, w.b, w.a, w.r, w.g, w.b, w.a, w.r, w.g, w.b, w.a, w.r, w.g, w.b, w.a);
    const __m256i factor = _mm256_set1_epi16(static_cast<short>(rest));
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        unsigned char* p = pixels + 4 * i;
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i lo = _mm256_unpacklo_epi8(old, zero);
        __m256i hi = _mm256_unpackhi_epi8(old, zero);
        lo = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(lo, factor), add), 8);
        hi = _mm256_srli_epi16(_mm256_adds_epu16(_mm256_mullo_epi16(hi, factor), add), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(lo, hi));
    }
    return i + blend_sse2(pixels + 4 * i, count - i, rest, w);
}

SpanKernel choose_kernel() {
    return __builtin_cpu_supports("avx2") ? blend_avx2 : blend_sse2;
}
#else
SpanKernel choose_kernel() {
    return nullptr;
}
#endif

const SpanKernel kernel = choose_kernel();

} // namespace

void blend_span_uniform(unsigned char* pixels, int count, int top, int top2, const int color[3]) {
    if (count <= 0 || top == 0) return;
    int i = 0;
    if (kernel != nullptr) i = kernel(pixels, count, 256 - top, Weighted(top2, color));
    for (; i < count; i++)
        blend_pixel(pixels + 4 * i, top, top2, color);
}

} // namespace brush
