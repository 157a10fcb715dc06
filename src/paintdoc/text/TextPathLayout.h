// Text along a path: the characters of a text placed one by one on the cubic Bezier curve of a text
// layer's four control points, each with its position and the curve's direction there. Pure computation:
// the only thing it asks of a font is the right edge of a one-character text's bounding box.
//
// Results depend on the precision of every step (single-precision samples and arc lengths, advances summed
// in double and stored in single precision): this file is compiled without fused multiply-adds so that a
// layout is the same on every build.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vld.h"

// Alignment of a text layer's text; the paragraph layout takes the same values.
enum TEXT_ALIGMENT : int32_t {
    TEXT_ALIGMENT_LEFT = 0,
    TEXT_ALIGMENT_CENTER = 1,
    TEXT_ALIGMENT_RIGHT = 2,
    TEXT_ALIGMENT_JUSTIFIED = 3,
};

// One placed character.
struct CHARACTER_INFO {
    dwpoint pos;     // canvas pixels: where the start of the character's baseline goes
    float angle;     // radians, canvas coordinates (y down): the curve's direction at pos
    std::wstring ch; // the one character
};

// The number of curve samples after the first: samples S[0 .. kPathSamples].
constexpr int kPathSamples = 1001;

// The right edge (the bounding box's upper x, glyph pixels) of the one-character text `character`.
using CharacterRightEdge = std::function<float(const wchar_t* character)>;

// The curve samples S[0 .. kPathSamples]: the Bezier point for t = 0, 0.001, ... (t accumulated in single
// precision) and then the end point P3.
std::vector<dwpoint> SamplePath(const dwpoint controlPoints[4]);

// The curve's direction at sample `index` of `samples` (a central difference, one-sided at the ends),
// radians.
float GetPointAngle(int index, const std::vector<dwpoint>& samples);

// Appends the characters of `text` that fit on the curve, in text order, laid out with `alignment` (left,
// centre or right; justified places nothing; other values are taken as left) and the letter-spacing
// factor `spacing`. `rightEdge` measures "T" (half of it is the width of a space) and every character that
// is not a space. Text that does not fit is cut: at its end for left and centre alignment, at its start
// for right alignment. Returns 0.
int GetPathPoints(const dwpoint controlPoints[4], const std::wstring& text, std::vector<CHARACTER_INFO>& out,
                  TEXT_ALIGMENT alignment, float spacing, const CharacterRightEdge& rightEdge);
