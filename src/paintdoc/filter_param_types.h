// The types of the image filters' parameters, part of the VLD_ interface (vld.h includes it). A header of
// its own, without code, so that the editor's widget kit, which names the type of the colours it hands to
// the image filter bar, uses it without linking the engine.
#pragma once

#include <cstdint>

// The type of a filter parameter (UNI_VARIABLE::nType); 5, 6 and codes above 8 are invalid. The
// catalogue uses only float and RGB colour parameters.
enum PARAM_TYPE : int32_t {
    PARAM_TYPE_INT = 0,      // nValue; one int uniform
    PARAM_TYPE_FLOAT = 1,    // fValue; one float uniform
    PARAM_TYPE_TEXT = 2,     // szText; no uniform
    PARAM_TYPE_RGBA = 3,     // uColor; four float uniforms, each byte / 255
    PARAM_TYPE_RGB = 4,      // uColor; three float uniforms, each byte / 255
    PARAM_TYPE_RESERVED = 7, // no value; the filter-list codec refuses it
    PARAM_TYPE_TEXT_8 = 8,   // szText, as PARAM_TYPE_TEXT
};
