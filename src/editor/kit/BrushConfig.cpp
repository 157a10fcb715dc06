// The brush configuration.
#include "BrushConfig.h"

#include <memory>

namespace {
// The one configuration, owned here. sharedBrushConfig makes it lazily; purgeSharedBrushConfig
// destroys it, after which the next call makes a fresh empty one and any pointer taken earlier
// dangles.
std::unique_ptr<BrushConfig> g_config;
}

BrushConfig* BrushConfig::sharedBrushConfig() {
    if (!g_config) g_config = std::make_unique<BrushConfig>();
    return g_config.get();
}

void BrushConfig::purgeSharedBrushConfig() { g_config.reset(); }

// Linear search in record order, with a null name matching nothing. recordBrushParam never appends
// a name that is already there, so the first match is the only one.
int BrushConfig::isBrushInVector(const char* name) const {
    if (!name) return -1;
    for (size_t i = 0; i < m_params.size(); ++i)
        if (m_params[i].name == name) return static_cast<int>(i);
    return -1;
}

void BrushConfig::readBrushParam(const char* name, float* radius, float* opaque, float* pressure,
                                 float* hardness) const {
    const int index = isBrushInVector(name);
    // With no record the caller's outputs keep whatever they held, so callers fill them with
    // defaults first.
    if (index < 0) return;
    const BRUSH_PARAM& param = m_params[static_cast<size_t>(index)];
    *radius = param.radius;
    *opaque = param.opaque;
    *pressure = param.pressure;
    *hardness = param.hardness;
}

void BrushConfig::recordBrushParam(const char* name, float radius, float opaque, float pressure,
                                   float hardness) {
    // A recorded name keeps its first values and later calls are ignored; modifyBrushParam is the
    // way to change them.
    if (!name || doesHaveRecord(name)) return;
    m_params.push_back(BRUSH_PARAM{name, radius, opaque, pressure, hardness});
}

int BrushConfig::modifyBrushParam(const char* name, int property, float value) {
    const int index = isBrushInVector(name);
    if (index < 0) return -1;
    BRUSH_PARAM& param = m_params[static_cast<size_t>(index)];
    switch (property) {
    case kBrushPropertyOpaque:
        param.opaque = value;
        break;
    case kBrushPropertyRadius:
        param.radius = value;
        break;
    case kBrushPropertyHardness:
        param.hardness = value;
        break;
    case kBrushPropertyPressure:
        param.pressure = value;
        break;
    // An unknown id changes nothing yet still returns 0, the same as a successful change.
    default:
        break;
    }
    return 0;
}
