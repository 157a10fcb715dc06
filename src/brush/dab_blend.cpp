// The inner loop of hard dabs: most of a dab's pixels share one coverage, so they are blended four at a
// time in 16-bit lanes.
//
// Why 16 bits suffice: top2 * C + rest * old <= top * 256 + (256 - top) * 255 = 65280 + top, which
// exceeds 65535 only when top = 256, that is rest = 0; the sum is then top2 * C <= 65536, and a
// saturating add that stops at 65535 still gives 255 after the shift, the clamped result.
#include "brush/dab_blend.h"

#include <algorithm>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace brush {

void blend_span_uniform(unsigned char* pixels, int count, int top, int top2, const int color[3]) {
    if (count <= 0 || top == 0) return;
    int i = 0;
#if defined(__SSE2__)
    const auto weighted = [top2](int c) { return static_cast<short>(std::min(65535, top2 * c)); };
    const short cr = weighted(color[0]), cg = weighted(color[1]), cb = weighted(color[2]), ca = weighted(256);
    const __m128i add = _mm_setr_epi16(cr, cg, cb, ca, cr, cg, cb, ca);
    const __m128i rest = _mm_set1_epi16(static_cast<short>(256 - top));
    const __m128i zero = _mm_setzero_si128();
    for (; i + 4 <= count; i += 4) {
        unsigned char* p = pixels + 4 * i;
        const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        __m128i lo = _mm_unpacklo_epi8(old, zero);
        __m128i hi = _mm_unpackhi_epi8(old, zero);
        lo = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(lo, rest), add), 8);
        hi = _mm_srli_epi16(_mm_adds_epu16(_mm_mullo_epi16(hi, rest), add), 8);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(p), _mm_packus_epi16(lo, hi));
    }
#endif
    for (; i < count; i++)
        blend_pixel(pixels + 4 * i, top, top2, color);
}

} // namespace brush
