// The tables of brush settings and inputs: numbers, the names that brush files use, and the ranges an
// editor would show. The engine itself reads only the names.
#pragma once

namespace brush {

inline constexpr int BRUSH_SETTINGS_COUNT = 38;
inline constexpr int INPUT_COUNT = 7;

// A hard input limit of this value means "no limit".
inline constexpr float INPUT_NO_LIMIT = -12345.54296875f;

// Setting numbers; brush files and VL_SetBrushParam use the numbers.
enum BrushSetting {
    BRUSH_OPAQUE = 0,
    BRUSH_OPAQUE_MULTIPLY,
    BRUSH_OPAQUE_LINEARIZE,
    BRUSH_RADIUS_LOGARITHMIC,
    BRUSH_HARDNESS,
    BRUSH_DABS_PER_BASIC_RADIUS,
    BRUSH_DABS_PER_ACTUAL_RADIUS,
    BRUSH_DABS_PER_SECOND,
    BRUSH_RADIUS_BY_RANDOM,
    BRUSH_SPEED1_SLOWNESS,
    BRUSH_SPEED2_SLOWNESS,
    BRUSH_SPEED1_GAMMA,
    BRUSH_SPEED2_GAMMA,
    BRUSH_OFFSET_BY_RANDOM,
    BRUSH_OFFSET_BY_SPEED,
    BRUSH_OFFSET_BY_SPEED_SLOWNESS,
    BRUSH_SLOW_TRACKING,
    BRUSH_SLOW_TRACKING_PER_DAB,
    BRUSH_TRACKING_NOISE,
    BRUSH_COLOR_H,
    BRUSH_COLOR_S,
    BRUSH_COLOR_V,
    BRUSH_CHANGE_COLOR_H,
    BRUSH_CHANGE_COLOR_L,
    BRUSH_CHANGE_COLOR_HSL_S,
    BRUSH_CHANGE_COLOR_V,
    BRUSH_CHANGE_COLOR_HSV_S,
    BRUSH_SMUDGE,
    BRUSH_SMUDGE_LENGTH,
    BRUSH_ERASER,
    BRUSH_STROKE_THRESHOLD,
    BRUSH_STROKE_DURATION_LOGARITHMIC,
    BRUSH_STROKE_HOLDTIME,
    BRUSH_CUSTOM_INPUT,
    BRUSH_CUSTOM_INPUT_SLOWNESS,
    BRUSH_ELLIPTICAL_DAB_RATIO,
    BRUSH_ELLIPTICAL_DAB_ANGLE,
    BRUSH_DIRECTION_FILTER,
};

// Input numbers, the order of the values handed to Mapping::calculate.
enum BrushInput {
    INPUT_PRESSURE = 0,
    INPUT_SPEED1,
    INPUT_SPEED2,
    INPUT_RANDOM,
    INPUT_STROKE,
    INPUT_DIRECTION,
    INPUT_CUSTOM,
};

struct BrushSettingInfo {
    const char* name; // as written in brush files, matched without regard to case
    const char* displayName;
    int constant; // 1 when the setting is not meant to vary during a stroke
    float min;
    float def;
    float max;
    const char* tooltip;
};

struct InputInfo {
    const char* name; // as written in brush files, matched without regard to case
    float hardMin;    // INPUT_NO_LIMIT when unbounded
    float softMin;
    float normal;
    float softMax;
    float hardMax; // INPUT_NO_LIMIT when unbounded
    const char* displayName;
    const char* tooltip;
};

extern const BrushSettingInfo BrushSettingsParam[BRUSH_SETTINGS_COUNT];
extern const InputInfo InputParam[INPUT_COUNT];

} // namespace brush
