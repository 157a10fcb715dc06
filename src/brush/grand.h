// The brush's random source: a thin record over the process-wide C generator (rand/srand).
//
// Every brush draws from the one shared sequence, so draws of different brushes interleave; creating a
// brush reseeds that sequence with the current second. Tests that need repeatable draws call srand after
// creating the brush.
#pragma once

namespace brush {

struct GRand {};

// A new source; reseeds the process-wide generator with time(NULL).
GRand* g_rand_new();
// Frees the source; NULL is ignored.
void g_rand_free(GRand* rand);
// Accepted for compatibility; the shared generator is not reseeded.
void g_rand_set_seed(GRand* rand, unsigned seed);
void g_rand_set_seed_array(GRand* rand, const unsigned* seeds, int count);

// Reseeds the process-wide generator that every source draws from.
void g_rand_seed_shared(unsigned seed);

// Uniform in 0..1.
double g_rand_double(GRand* rand);
// 32 bits made of four draws, each scaled to a byte, the first in the low byte.
unsigned g_rand_int(GRand* rand);
// Approximately normal (mean 0, deviation 1) in -3.4641..3.4641: four uniform 15-bit fields, centred.
float rand_gauss(GRand* rand);

} // namespace brush
