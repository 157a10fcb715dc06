// The catalogue is one object built by the static initialiser of this file, before main and before any
// user-interface code; the flat functions read it directly. A filter handle owns its filter and the last
// output read from it.
#include "result/CAImageFilterInfo.h"

#include "platform/base/fatal_assert.h"
#include "platform/imaging/image_filter.h"
#include "platform/imaging/image_render.h"

#include <cmath>
#include <cstring>
#include <memory>

namespace {

// The process's only catalogue. Its constructor runs Init, so every flat function below reads an
// already filled vector. GetImageFilterInfoInstance hands out this object's address.
CAImageFilterInfo g_catalogue;

// What a void* handle points to, from CreateFilterForImageNamed until DestroyImageFilter. filter
// is null when the imaging layer has no filter of that name, and output is then null too; either
// makes handleParameter turn every parameter away. filterIndex picks the catalogue entry whose
// input keys the setters pass on.
struct FilterHandle {
    imaging::FilterImage output;
    std::unique_ptr<imaging::ImageFilter> filter;
    int filterIndex = 0;
};

// Writes the float into the first four bytes and zeroes the other 508, so two fields set to the
// same float are also equal byte for byte.
void putFloat(unsigned char (&field)[512], float value) {
    std::memset(field, 0, sizeof field);
    std::memcpy(field, &value, sizeof value);
}

// memcpy reads the first four bytes as a float without reinterpreting the byte array in place.
float getFloat(const unsigned char (&field)[512]) {
    float value = 0;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// The integer counterpart of getFloat; only IsUnivariableEqual reads it, for the three integer
// types.
std::int32_t getInt(const unsigned char (&field)[512]) {
    std::int32_t value = 0;
    std::memcpy(&value, field, sizeof value);
    return value;
}

// Sets all three mask bits, so the Max, Min and Default queries find a value for every catalogue
// parameter, and value starts at the default. strncpy is given one byte less than each array, and
// p is zero-initialised, so a name of 100 or more characters is cut to 99 and still ends in NUL.
AUNI_VARIABLE floatParameter(const char* name, const char* key, float defaultValue, float minValue,
                             float maxValue, bool scaled) {
    AUNI_VARIABLE p{};
    std::strncpy(p.name, name, sizeof p.name - 1);
    std::strncpy(p.inputKey, key, sizeof p.inputKey - 1);
    p.type = kParamTypeFloat;
    p.mask = kParamMaskDefault | kParamMaskMax | kParamMaskMin;
    putFloat(p.value, defaultValue);
    putFloat(p.defaultValue, defaultValue);
    putFloat(p.maxValue, maxValue);
    putFloat(p.minValue, minValue);
    p.scaledByResolution = scaled;
    return p;
}

// Every flat function that takes a filter index goes through here, so any index outside 0 to size
// - 1 fails the assertion instead of reading past the vector.
const _AstructAlgorithmItem& entry(int filterIndex) {
    const auto& items = g_catalogue.items();
    FATAL_ASSERT_MSG(filterIndex >= 0 && static_cast<std::size_t>(filterIndex) < items.size(),
                     "filterIndex is a catalogue index");
    return items[static_cast<std::size_t>(filterIndex)];
}

// The parameter, or null when paramIndex is not one of the entry's.
const AUNI_VARIABLE* parameter(int filterIndex, int paramIndex) {
    // The filter index is checked by entry and fails fatally; a bad parameter index only yields
    // null here.
    const auto& params = entry(filterIndex).vectorParam;
    if (paramIndex < 0 || static_cast<std::size_t>(paramIndex) >= params.size()) return nullptr;
    return &params[static_cast<std::size_t>(paramIndex)];
}

// Shared body of the Max, Min and Default queries: bit is the mask bit that must be set and field
// the member array to read. For example, GetFilterParamMax(3, 0), Motion Blur's radius, gives 50,
// while GetFilterParamMax(3, 2) finds no parameter 2 and gives 0.
float maskedFloat(int filterIndex, int paramIndex, std::int32_t bit,
                  const unsigned char (AUNI_VARIABLE::*field)[512]) {
    const AUNI_VARIABLE* p = parameter(filterIndex, paramIndex);
    if (p == nullptr || p->type != kParamTypeFloat || (p->mask & bit) == 0) return 0;
    return getFloat(p->*field);
}

// The handle's float parameter, or null when any guard fails.
const AUNI_VARIABLE* handleParameter(const FilterHandle* handle, int paramIndex) {
    // Setters and getters do nothing on a handle whose filter could not be made, since its output
    // is null as well. The parameter must also be a float, because setValue and value take floats.
    if (handle == nullptr || handle->output.isNull() || handle->filter == nullptr) return nullptr;
    const AUNI_VARIABLE* p = parameter(handle->filterIndex, paramIndex);
    return p != nullptr && p->type == kParamTypeFloat ? p : nullptr;
}

} // namespace

CAImageFilterInfo* CAImageFilterInfo::GetImageFilterInfoInstance() { return &g_catalogue; }

// Lengths in pixels (the four blur radii) are scaled by resolution; the angles are radians passed on as
// given, over the ranges the sliders offer.
void CAImageFilterInfo::Init() {
    const auto item = [](const char* display, const char* filter, std::vector<AUNI_VARIABLE> params) {
        return _AstructAlgorithmItem{display, filter, 0, std::move(params)};
    };
    // The position in this list is the catalogue index: Disc Blur is 0, and the filter popup shows
    // it as item 1 after "Null". Reordering entries changes what every recorded
    // FilterChainEntry::filterIndex means.
    m_items = {
        item("Disc Blur", "CIDiscBlur", {floatParameter("Radius", "inputRadius", 8, 0, 20, true)}),
        item("Gaussian Blur", "CIGaussianBlur", {floatParameter("Radius", "inputRadius", 10, 0, 20, true)}),
        item("Box Blur", "CIBoxBlur", {floatParameter("Radius", "inputRadius", 10, 0, 20, true)}),
        item("Motion Blur", "CIMotionBlur",
             {floatParameter("Radius", "inputRadius", 20, 0, 50, true),
              floatParameter("Angle", "inputAngle", 0, 0, 360, false)}),
        item("Color Controls", "CIColorControls",
             {floatParameter("Saturation", "inputSaturation", 1, 0, 2, false),
              floatParameter("Brightness", "inputBrightness", 1, 0, 2, false),
              floatParameter("Contrast", "inputContrast", 1, 0, 2, false)}),
        item("Exposure Adjust", "CIExposureAdjust", {floatParameter("EV", "inputEV", 0.5f, -1, 2, false)}),
        item("Gamma Adjust", "CIGammaAdjust", {floatParameter("Power", "inputPower", 0.75f, 0, 2, false)}),
        item("Hue Adjust", "CIHueAdjust", {floatParameter("Angle", "inputAngle", 0, 0, 360, false)}),
        item("Vibrance", "CIVibrance", {floatParameter("Angle", "inputAmount", 0, 0, 1, false)}),
        item("Color Invert", "CIColorInvert", {}),
        item("Color Posterize", "CIColorPosterize",
             {floatParameter("Levels", "inputLevels", 6, 0, 12, false)}),
        item("Chrome", "CIPhotoEffectChrome", {}),
        item("Fade", "CIPhotoEffectFade", {}),
        item("Instant", "CIPhotoEffectInstant", {}),
        item("Mono", "CIPhotoEffectMono", {}),
        item("Process", "CIPhotoEffectProcess", {}),
        item("Transfer", "CIPhotoEffectTransfer", {}),
        item("Sepia Tone", "CISepiaTone", {floatParameter("Intensity", "inputIntensity", 1, 0, 2, false)}),
        item("Vignette", "CIVignette",
             {floatParameter("Radius", "inputRadius", 1, 0, 2, false),
              floatParameter("Intensity", "inputIntensity", 0, 0, 1, false)}),
    };
}

// 19 with the entries built in Init.
int GetFiltersCount() { return static_cast<int>(g_catalogue.items().size()); }

QString GetFilterName(int filterIndex) { return QString::fromStdString(entry(filterIndex).displayName); }

int GetFilterParaCount(int filterIndex) { return static_cast<int>(entry(filterIndex).vectorParam.size()); }

QString GetFilterParamName(int filterIndex, int paramIndex) {
    const AUNI_VARIABLE* p = parameter(filterIndex, paramIndex);
    return p ? QString::fromUtf8(p->name) : QString();
}

float GetFilterParamMax(int filterIndex, int paramIndex) {
    return maskedFloat(filterIndex, paramIndex, kParamMaskMax, &AUNI_VARIABLE::maxValue);
}

float GetFilterParamMin(int filterIndex, int paramIndex) {
    return maskedFloat(filterIndex, paramIndex, kParamMaskMin, &AUNI_VARIABLE::minValue);
}

float GetFilterParamDefault(int filterIndex, int paramIndex) {
    return maskedFloat(filterIndex, paramIndex, kParamMaskDefault, &AUNI_VARIABLE::defaultValue);
}

// True only for the four blur radii in Init. FilterChainSide scales slider ranges and recorded
// values by its ratio on this answer.
bool isFilterParamEffectByScale(int filterIndex, int paramIndex) {
    const AUNI_VARIABLE* p = parameter(filterIndex, paramIndex);
    return p != nullptr && p->scaledByResolution;
}

// The handle is allocated whatever withName returns and is released as a raw pointer, so the
// result is never null. setDefaults runs after setInputImage, so the filter starts from its own
// defaults rather than the catalogue's, and its output is read once.
void* CreateFilterForImageNamed(const imaging::FilterImage& image, const std::string& filterName,
                                int filterIndex) {
    auto handle = std::make_unique<FilterHandle>();
    handle->filterIndex = filterIndex;
    handle->filter = imaging::ImageFilter::withName(filterName);
    if (handle->filter) {
        handle->filter->setInputImage(image);
        handle->filter->setDefaults();
        handle->output = handle->filter->outputImage();
    }
    return handle.release();
}

// filterIndex is checked by entry before anything is allocated.
void* CreateFilterForImage(const imaging::FilterImage& image, int filterIndex, float) {
    return CreateFilterForImageNamed(image, entry(filterIndex).filterName, filterIndex);
}

// The cast restores the FilterHandle type, so deleting it destroys both the filter and the kept
// output image.
void DestroyImageFilter(void* handle) {
    FATAL_ASSERT_MSG(handle != nullptr, "DestroyImageFilter handle != NULL");
    delete static_cast<FilterHandle*>(handle);
}

// The filter receives the parameter's inputKey, not its display name. The kept output stays
// unchanged until GetOutImage reads it again.
void ModifyImageFilterParm(void* handle, int paramIndex, float value) {
    auto* h = static_cast<FilterHandle*>(handle);
    if (const AUNI_VARIABLE* p = handleParameter(h, paramIndex)) h->filter->setValue(p->inputKey, value);
}

float GetImageFilterParm(void* handle, int paramIndex) {
    auto* h = static_cast<FilterHandle*>(handle);
    const AUNI_VARIABLE* p = handleParameter(h, paramIndex);
    return p ? h->filter->value(p->inputKey) : 0.0f;
}

// Each call asks the filter anew, so values set since the last call appear here. A handle without
// a filter gets the null image and keeps it.
imaging::FilterImage GetOutImage(void* handle) {
    auto* h = static_cast<FilterHandle*>(handle);
    if (h == nullptr) return {};
    h->output = h->filter ? h->filter->outputImage() : imaging::FilterImage();
    return h->output;
}

// Copies the rectangles field by field. No y flip or unit change happens here, so the caller's
// rectangles must already use the convention the header states.
void RenderCIImage(cv::Mat& context, const imaging::FilterImage& image, const QRectF& inRect,
                   const QRectF& fromRect) {
    imaging::drawImage(context, image, {inRect.x(), inRect.y(), inRect.width(), inRect.height()},
                       {fromRect.x(), fromRect.y(), fromRect.width(), fromRect.height()});
}

// Type and display name must match first. Only the first four bytes of value are compared. With a
// float tolerance of 1e-7, one float step near 0.5 (about 6e-8) passes, but near 1 a single step
// (about 1.2e-7) already counts as unequal.
bool IsUnivariableEqual(AUNI_VARIABLE& a, AUNI_VARIABLE& b) {
    if (a.type != b.type || std::strcmp(a.name, b.name) != 0) return false;
    switch (a.type) {
    case kParamTypeInt:
    case kParamTypeInt3:
    case kParamTypeInt4:
        return getInt(a.value) == getInt(b.value);
    case kParamTypeFloat:
        return std::fabs(getFloat(a.value) - getFloat(b.value)) <= 1e-7f;
    default:
        // Any other type code, 2 included, fails the assertion.
        FATAL_ASSERT_MSG(false, "parameter type is 0, 1, 3 or 4");
    }
    return false;
}

// Compares position by position, so the same parameters in another order are unequal. Display and
// filter names and ids are not compared. Lists of different lengths fail the assertion before any
// comparison.
bool IsAlgorithmEqual(_AstructAlgorithmItem& a, _AstructAlgorithmItem& b) {
    FATAL_ASSERT_MSG(a.vectorParam.size() == b.vectorParam.size(),
                     "Alg1.vectorParam.size() == Alg2.vectorParam.size()");
    for (std::size_t i = 0; i < a.vectorParam.size(); ++i)
        if (!IsUnivariableEqual(a.vectorParam[i], b.vectorParam[i])) return false;
    return true;
}
