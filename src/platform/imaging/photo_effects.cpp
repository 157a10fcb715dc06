// The six photo-effect looks, each a plain tone curve per channel (Mono: a grey conversion). s(x) is the
// smoothstep S-curve x²(3 - 2x), whose slope 1.5 at mid-grey raises contrast; mixing it in by a share
// chooses how much.
#include "filter_kernels.h"
#include "pixel_maps.h"

namespace imaging::detail {
namespace {

float sCurve(float x, float share) { return x + (x * x * (3.0f - 2.0f * x) - x) * share; }

ChannelCurves curvesFor(PhotoEffect effect) {
    switch (effect) {
    case PhotoEffect::Chrome: // strong contrast, neutral
        return makeCurves([](int, float x) { return sCurve(x, 0.6f); });
    case PhotoEffect::Fade: // low contrast with lifted blacks and lowered whites
        return makeCurves([](int, float x) { return 0.12f + 0.76f * x; });
    case PhotoEffect::Instant: // warm and slightly faded: red lifted most, blue least
        return makeCurves([](int channel, float x) {
            const float lift[3] = {0.07f, 0.04f, 0.02f}, gain[3] = {0.93f, 0.92f, 0.84f};
            return lift[channel] + gain[channel] * x;
        });
    case PhotoEffect::Process: // contrast with cool shadows: blue lifted, red lowered
        return makeCurves([](int channel, float x) {
            const float t = sCurve(x, 0.4f);
            return channel == 0 ? t * 0.96f : channel == 2 ? 0.06f + t * 0.94f : t;
        });
    case PhotoEffect::Transfer: // mild contrast, warm: red raised, blue lowered
        return makeCurves([](int channel, float x) {
            const float t = sCurve(x, 0.3f);
            return channel == 0 ? 0.02f + t * 1.06f : channel == 2 ? t * 0.88f : 0.01f + t;
        });
    case PhotoEffect::Mono:
        break;
    }
    return makeCurves([](int, float x) { return x; });
}

} // namespace

void photoEffect(const cv::Mat& src, cv::Mat& dst, PhotoEffect effect) {
    if (effect != PhotoEffect::Mono) {
        applyCurves(src, dst, curvesFor(effect));
        return;
    }
    // Grey = Rec. 709 luma of the stored values; a grey pixel maps to itself.
    applyColourFunction(
        src, dst, [](float& r, float& g, float& b) { r = g = b = 0.2126f * r + 0.7152f * g + 0.0722f * b; });
}

} // namespace imaging::detail
