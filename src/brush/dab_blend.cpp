// The inner loops of dabs, blending several pixels at a time in 16-bit lanes: with AVX2 where the
// processor has it (chosen once at run time), with SSE2 otherwise, and in plain C++ off x86.
//
// Each pixel has eight lanes: w = top2 * C for R, G, B and A, and four copies of rest = 256 - top; a byte
// becomes min(65535, w + rest * old) >> 8. Why 16 bits suffice: top2 * C + rest * old <= top * 256 +
// (256 - top) * 255 = 65280 + top, which exceeds 65535 only when top = 256, that is rest = 0; the sum is
// then top2 * C <= 65536, and holding w and the sum to 65535 still gives 255 after the shift, the clamped
// result. So the lanes give exactly the bytes of blend_pixel.
#include "dab_blend.h"

#include <algorithm>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define BRUSH_X86 1
#endif

namespace brush {
namespace {

// A run of `count` pixels; pixel i's lanes start at weighted[4 * step * i] and rest[4 * step * i], so
// step 0 uses the same lanes for every pixel. Each kernel returns how many leading pixels it blended.
using RunKernel = SpanBlend::RunKernel;

#if BRUSH_X86
#define BRUSH_INLINE __attribute__((always_inline)) inline

// Two pixels widened to 16-bit lanes, blended with their lanes.
BRUSH_INLINE __m128i mix_sse2(__m128i old16, const short* w, const short* r) {
    const __m128i add = _mm_loadu_si128(reinterpret_cast<const __m128i*>(w));
    const __m128i factor = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    return _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(old16, factor), add), 8);
}

// Inlined into the AVX2 kernel as well, where it is encoded as AVX and so mixes with it at no cost.
BRUSH_INLINE int blend_sse2_run(unsigned char* pixels, int count, const short* weighted, const short* rest,
                                int step) {
    const __m128i zero = _mm_setzero_si128();
    int i = 0;
    for (; i + 4 <= count; i += 4) {
        unsigned char* p = pixels + 4 * i;
        const int lanes = 4 * step * i, next = lanes + 8 * step;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i lo = mix_sse2(_mm_unpacklo_epi8(old, zero), weighted + lanes, rest + lanes);
        const __m128i hi = mix_sse2(_mm_unpackhi_epi8(old, zero), weighted + next, rest + next);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
    }
    // The last one to three pixels, loaded and stored without touching the bytes after them.
    if (i + 2 <= count) {
        unsigned char* p = pixels + 4 * i;
        const int lanes = 4 * step * i;
        const __m128i old = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        const __m128i v = mix_sse2(_mm_unpacklo_epi8(old, zero), weighted + lanes, rest + lanes);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(v, v));
        i += 2;
    }
    if (i < count) {
        unsigned char* p = pixels + 4 * i;
        const int lanes = 4 * step * i;
        int word;
        __builtin_memcpy(&word, p, 4);
        const __m128i v =
            mix_sse2(_mm_unpacklo_epi8(_mm_cvtsi32_si128(word), zero), weighted + lanes, rest + lanes);
        word = _mm_cvtsi128_si32(_mm_packus_epi16(v, v));
        __builtin_memcpy(p, &word, 4);
        i++;
    }
    return i;
}

int blend_sse2(unsigned char* pixels, int count, const short* weighted, const short* rest, int step) {
    return blend_sse2_run(pixels, count, weighted, rest, step);
}

// Unpacking and packing work within 128-bit lanes: the low half of each 128-bit lane holds pixels 0-1
// (and 4-5), the high half pixels 2-3 (and 6-7), so a varying run loads its lanes in that order.
__attribute__((target("avx2"))) BRUSH_INLINE __m256i lanes_avx2(const short* base, int i, int step) {
    if (step == 0) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(base));
    return _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 4 * i)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(base + 4 * (i + 4))));
}

__attribute__((target("avx2"))) int blend_avx2(unsigned char* pixels, int count, const short* weighted,
                                               const short* rest, int step) {
    const __m256i zero = _mm256_setzero_si256();
    int i = 0;
    for (; i + 8 <= count; i += 8) {
        unsigned char* p = pixels + 4 * i;
        const __m256i old = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        __m256i lo = _mm256_unpacklo_epi8(old, zero);
        __m256i hi = _mm256_unpackhi_epi8(old, zero);
        lo = _mm256_mullo_epi16(lo, lanes_avx2(rest, i, step));
        hi = _mm256_mullo_epi16(hi, lanes_avx2(rest, i + 2, step));
        lo = _mm256_srli_epi16(_mm256_adds_epu16(lo, lanes_avx2(weighted, i, step)), 8);
        hi = _mm256_srli_epi16(_mm256_adds_epu16(hi, lanes_avx2(weighted, i + 2, step)), 8);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), _mm256_packus_epi16(lo, hi));
    }
    i += blend_sse2_run(pixels + 4 * i, count - i, weighted + 4 * step * i, rest + 4 * step * i, step);
    // The caller is SSE code: clear the upper halves, or every SSE instruction after this pays for the
    // mixed state.
    _mm256_zeroupper();
    return i;
}

RunKernel choose_kernel() { return __builtin_cpu_supports("avx2") ? blend_avx2 : blend_sse2; }
#else
int blend_scalar(unsigned char* pixels, int count, const short* weighted, const short* rest, int step) {
    for (int i = 0; i < count; i++) {
        const int lanes = 4 * step * i;
        for (int c = 0; c < 4; c++) {
            const int w = static_cast<unsigned short>(weighted[lanes + c]);
            const int r = static_cast<unsigned short>(rest[lanes + c]);
            pixels[4 * i + c] = static_cast<unsigned char>(std::min(65535, w + r * pixels[4 * i + c]) >> 8);
        }
    }
    return count;
}

RunKernel choose_kernel() { return blend_scalar; }
#endif

const RunKernel chosen_kernel = choose_kernel();

} // namespace

SpanBlend::SpanBlend(int top, int top2, const int color[3]) : none(top == 0), kernel(chosen_kernel) {
    for (int pixel = 0; pixel < 4; pixel++)
        fill_lanes(weighted + 4 * pixel, rest + 4 * pixel, top, top2, color);
}

RowBlend::RowBlend(const int color[3]) : color{color[0], color[1], color[2]} {}

void RowBlend::apply(unsigned char* pixels, int count) const {
    if (count > 0) chosen_kernel(pixels, count, weighted, rest, 1);
}

} // namespace brush
