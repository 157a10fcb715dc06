// The brush engine's package and colour conversions offered again under the engine's own prefix, so that
// a host calls one interface for both engines.
#include "vld.h"

#include "brush/vl.h"

void* VLD_Init(const char* packagePath) { return VL_Init(packagePath); }

int VLD_Exit() { return VL_Exit(); }

void VLD_RGBtoHSVf(float* r, float* g, float* b) { VL_RGBtoHSVf(r, g, b); }

void VLD_HSVtoRGBf(float* h, float* s, float* v) { VL_HSVtoRGBf(h, s, v); }
