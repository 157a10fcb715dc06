// The brush configuration: for every brush picked during the run, the four values of the brush and eraser
// bars' sliders (radius, opacity, pressure, hardness), so a brush keeps the values the user last gave it
// although the canvas reloads it from the package each time it is chosen. It lives in memory only; every
// start begins with the brushes' own values.
//
// Records are kept in the order brushes were first recorded and never removed; the first record of a name
// stays. Names are compared exactly (case-sensitive), at any length. Thread: main only.
#pragma once

#include <string>
#include <vector>

// One brush's values. `name` is the brush's name as the favourite lists write it (no ".bru").
struct BRUSH_PARAM {
    std::string name;
    float radius = 0;   // logarithmic radius (the slider offers -2 to 5)
    float opaque = 0;   // opacity, 0 to 2
    float pressure = 0; // pressure factor, 0 to 1
    float hardness = 0; // 0 to 1
};

// Property ids shared by the configuration, the brush delegate and the sliders. 0, 3 and 4 are the brush
// engine's own setting indices; 5 is a value the canvas keeps itself.
enum {
    kBrushPropertyOpaque = 0,
    kBrushPropertyRadius = 3,
    kBrushPropertyHardness = 4,
    kBrushPropertyPressure = 5,
};

class BrushConfig {
public:
    // The one configuration, made empty on the first call.
    static BrushConfig* sharedBrushConfig();
    // Forgets every record (tests start from an empty configuration).
    static void purgeSharedBrushConfig();

    // The record's index, or -1.
    int isBrushInVector(const char* name) const;
    bool doesHaveRecord(const char* name) const { return isBrushInVector(name) >= 0; }
    // Copies the record's values; leaves the outputs as they are when there is none.
    void readBrushParam(const char* name, float* radius, float* opaque, float* pressure,
                        float* hardness) const;
    // Appends a record unless the name has one.
    void recordBrushParam(const char* name, float radius, float opaque, float pressure, float hardness);
    // Sets the field of `property` (an id other than 0, 3, 4 or 5 changes nothing): 0, or -1 when the name
    // has no record.
    int modifyBrushParam(const char* name, int property, float value);

private:
    std::vector<BRUSH_PARAM> m_params;
};
