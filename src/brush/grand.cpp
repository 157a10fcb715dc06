// Random draws for the dynamics' random input, jitter, radius noise and tracking noise.
#include "grand.h"

#include <cstdlib>
#include <ctime>

namespace brush {

GRand* g_rand_new() {
    // Every new source restarts the shared sequence, so brushes created within the same second
    // restart it at the same point.
    std::srand(static_cast<unsigned>(std::time(nullptr)));
    return new GRand;
}

void g_rand_free(GRand* rand) { delete rand; }

void g_rand_set_seed(GRand*, unsigned) {}

void g_rand_set_seed_array(GRand*, const unsigned*, int) {}

void g_rand_seed_shared(unsigned seed) { std::srand(seed); }

double g_rand_double(GRand*) { return std::rand() / 2147483647.0; }

unsigned g_rand_int(GRand*) {
    unsigned value = 0;
    for (int byte = 0; byte < 4; ++byte) {
        // A draw of half the range scales to 127.5 and truncates to 127.
        const unsigned scaled = static_cast<unsigned>(std::rand() / 2147483647.0 * 255.0);
        value |= scaled << (8 * byte);
    }
    return value;
}

float rand_gauss(GRand* rand) {
    const unsigned a = g_rand_int(rand);
    const unsigned b = g_rand_int(rand);
    float sum = static_cast<float>(a & 0x7FFF) + static_cast<float>((a >> 16) & 0x7FFF);
    sum += static_cast<float>(b & 0x7FFF);
    sum += static_cast<float>((b >> 16) & 0x7FFF);
    // The four fields sum to 0..131068; the scale maps that to 0..6.9282 and the shift centres it,
    // so a sum of 65534 gives about 0.
    return static_cast<float>(sum * 5.28596089837e-05 - 3.46410161514);
}

} // namespace brush
