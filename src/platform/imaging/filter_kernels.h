// The pixel work of the named filters, one function per effect, on 8-bit premultiplied RGBA (CV_8UC4).
// Private to platform_imaging: callers reach the effects by name through ImageFilter.
//
// Every function writes a new matrix of the source's size into `dst` (never the source's own buffer:
// filter outputs are shared read-only). Alpha is kept by every colour effect; transparent pixels stay
// transparent. Blurs keep the extent and extend the edge pixels outward, so a constant image stays
// constant; they average the premultiplied stored values. Colour effects work on the stored (sRGB-encoded)
// colour with alpha divided out, except exposure, which scales linear light.
#pragma once

#include <opencv2/core.hpp>

namespace imaging::detail {

// Blurs. Lengths in pixels; a radius that leaves only the centre pixel copies the image.
void gaussianBlur(const cv::Mat& src, cv::Mat& dst, float radius); // standard deviation = radius
void boxBlur(const cv::Mat& src, cv::Mat& dst, float radius);      // square of side 2r + 1, r rounded
void discBlur(const cv::Mat& src, cv::Mat& dst, float radius);     // flat disc: dx² + dy² <= r²
void motionBlur(const cv::Mat& src, cv::Mat& dst, float radius, float angle); // 2r + 1 samples along angle

// How far each blur's result reaches: the largest distance in pixels, along x or y, between an output
// pixel and an input pixel it depends on.
int gaussianReach(float radius);
int boxReach(float radius);
int discReach(float radius);
int motionReach(float radius, float angle);

// Colour effects. Angles in radians.
void colorControls(const cv::Mat& src, cv::Mat& dst, float saturation, float brightness, float contrast);
void exposureAdjust(const cv::Mat& src, cv::Mat& dst, float ev);
void gammaAdjust(const cv::Mat& src, cv::Mat& dst, float power);
void hueAdjust(const cv::Mat& src, cv::Mat& dst, float angle);
void vibrance(const cv::Mat& src, cv::Mat& dst, float amount);
void colorInvert(const cv::Mat& src, cv::Mat& dst);
void colorPosterize(const cv::Mat& src, cv::Mat& dst, float levels);
void sepiaTone(const cv::Mat& src, cv::Mat& dst, float intensity);
// Darkens toward the corners: `radius` is a fraction of the half diagonal within which the darkening
// grows from none at the centre to `intensity`.
void vignette(const cv::Mat& src, cv::Mat& dst, float radius, float intensity);

enum class PhotoEffect { Chrome, Fade, Instant, Mono, Process, Transfer };
void photoEffect(const cv::Mat& src, cv::Mat& dst, PhotoEffect effect);

} // namespace imaging::detail
