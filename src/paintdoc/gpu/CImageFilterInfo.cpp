// The filter catalogue's data and its queries, including the handle-less VLD_ catalogue functions,
// which hide parameter 0 ("opacity") from callers: the drawing code owns it.
#include "gpu/CImageFilterInfo.h"

#include "platform/base/fatal_assert.h"

#include <cmath>
#include <cstring>

namespace {

// The union is zeroed first, so the bytes that the float does not cover are zero.
VARIABLE_VALUE FloatValue(float f) {
    VARIABLE_VALUE v{};
    v.fValue = f;
    return v;
}

VARIABLE_VALUE ColorValue(uint32_t rgb) {
    VARIABLE_VALUE v{};
    v.uColor = rgb;
    return v;
}

UNI_VARIABLE FloatParam(const char* name, float def, float min, float max) {
    UNI_VARIABLE p{};
    // The record is zeroed and at most size-1 bytes are copied, so the name stays terminated; a
    // longer name is cut short.
    std::strncpy(p.szName, name, sizeof p.szName - 1);
    p.nType = PARAM_TYPE_FLOAT;
    p.nValidMask = 7;
    // Value and default start equal, so a new filter shows the catalogue default.
    p.varValue = p.varDefault = FloatValue(def);
    p.varMin = FloatValue(min);
    p.varMax = FloatValue(max);
    return p;
}

// `rgb` is packed red in the low byte: 0xBBGGRR.
UNI_VARIABLE ColorParam(const char* name, uint32_t rgb) {
    // Colour parameters get no min or max; those stay zeroed.
    UNI_VARIABLE p{};
    std::strncpy(p.szName, name, sizeof p.szName - 1);
    p.nType = PARAM_TYPE_RGB;
    p.nValidMask = 1;
    p.varValue = p.varDefault = ColorValue(rgb);
    return p;
}

// Opacity (default 1, range 0 to 1) is prepended, so a parameter listed at position i ends up at
// index i + 1. For example, Brightness stores "brightness" at index 1.
_structAlgorithmItem Algorithm(int id, const char* name, std::vector<UNI_VARIABLE> params) {
    _structAlgorithmItem item;
    item.nAlgorithm = id;
    item.Name = name;
    item.Type = 0;
    item.vectorParam.push_back(FloatParam("opacity", 1.0f, 0.0f, 1.0f));
    item.vectorParam.insert(item.vectorParam.end(), params.begin(), params.end());
    return item;
}

constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kGrey = 0x808080;
constexpr uint32_t kWhite = 0xFFFFFF;

} // namespace

// The rows are looked up by id in InitImageFilter; each id needs a matching Algorithm entry in
// Init.
const SHADER_FILE_ITEM CImageFilterInfo::s_ShaderFile[19] = {
    {IMAGE_ALGORITHM_NEGATIVE, "normal.vsh", "ColorInvertFilter.fsh"},
    {IMAGE_ALGORITHM_GRAYSCALE, "normal.vsh", "GrayscaleFilter.fsh"},
    {IMAGE_ALGORITHM_BRIGHTNESS, "normal.vsh", "BrightnessFilter.fsh"},
    {IMAGE_ALGORITHM_CONTRAST, "normal.vsh", "ContrastFilter.fsh"},
    {IMAGE_ALGORITHM_EXPOSURE, "normal.vsh", "ExposureFilter.fsh"},
    {IMAGE_ALGORITHM_GAMMA, "normal.vsh", "GammaFilter.fsh"},
    {IMAGE_ALGORITHM_HIGHLIGHTSHADOW, "normal.vsh", "HighlightShadowFilter.fsh"},
    {IMAGE_ALGORITHM_HUE, "normal.vsh", "HueFilter.fsh"},
    {IMAGE_ALGORITHM_HAZE, "normal.vsh", "HazeFilter.fsh"},
    {IMAGE_ALGORITHM_LEVELS, "normal.vsh", "LevelsFilter.fsh"},
    {IMAGE_ALGORITHM_MONOCHROME, "normal.vsh", "MonochromeFilter.fsh"},
    {IMAGE_ALGORITHM_OPACITY, "normal.vsh", "OpacityFilter.fsh"},
    {IMAGE_ALGORITHM_RGB, "normal.vsh", "RGBFilter.fsh"},
    {IMAGE_ALGORITHM_PIXELLATEPOSITION, "normal.vsh", "PixellatePositionFilter.fsh"},
    {IMAGE_ALGORITHM_SATURATION, "normal.vsh", "SaturationFilter.fsh"},
    {IMAGE_ALGORITHM_WHITEBALANCE, "normal.vsh", "WhiteBalanceFilter.fsh"},
    {IMAGE_ALGORITHM_BULGEDISTORTION, "normal.vsh", "BulgeDistortionFilter.fsh"},
    {IMAGE_ALGORITHM_CROSSHATCH, "normal.vsh", "CrosshatchFilter.fsh"},
    {IMAGE_ALGORITHM_HALFTONE, "normal.vsh", "HalftoneFilter.fsh"},
};

// A function-local static is initialised once, and since C++11 that initialisation is thread-safe
// even if several threads make the first call together.
CImageFilterInfo* CImageFilterInfo::GetImageFilterInfoInstance() {
    // Built on first use, so other static objects may read it safely during start-up.
    static CImageFilterInfo instance;
    return &instance;
}

void CImageFilterInfo::Init() {
    // The position in this list is the registry index that GetAlgorithmFromName, GetItemAt and the
    // VLD_ functions use. Reordering it changes those indices.
    vectorAlgorithm = {
        Algorithm(IMAGE_ALGORITHM_NEGATIVE, "Negative", {}),
        Algorithm(IMAGE_ALGORITHM_GRAYSCALE, "Grayscale", {}),
        Algorithm(IMAGE_ALGORITHM_BRIGHTNESS, "Brightness", {FloatParam("brightness", 0.0f, -1.0f, 1.0f)}),
        Algorithm(IMAGE_ALGORITHM_CONTRAST, "Contrast", {FloatParam("contrast", 1.0f, 0.0f, 2.0f)}),
        Algorithm(IMAGE_ALGORITHM_EXPOSURE, "Exposure", {FloatParam("exposure", 0.0f, -1.0f, 1.5f)}),
        Algorithm(IMAGE_ALGORITHM_GAMMA, "Gamma", {FloatParam("gamma", 1.0f, 0.5f, 1.5f)}),
        Algorithm(IMAGE_ALGORITHM_HIGHLIGHTSHADOW, "HighlightShadow",
                  {FloatParam("shadows", 0.0f, -1.0f, 1.0f), FloatParam("highlights", 1.0f, 0.0f, 2.0f)}),
        // These literals are the stored constants, one float ulp below pi/2 and 2 pi.
        Algorithm(IMAGE_ALGORITHM_HUE, "Hue", {FloatParam("hueAdjust", 1.5707963f, 0.0f, 6.283185f)}),
        Algorithm(IMAGE_ALGORITHM_HAZE, "Haze",
                  {FloatParam("distance", 0.2f, 0.0f, 1.0f), FloatParam("slope", 0.0f, -1.0f, 1.0f)}),
        // The maximum input level has a name of its own so that it and "mid" each set their own uniform.
        Algorithm(IMAGE_ALGORITHM_LEVELS, "Levels",
                  {ColorParam("min", kBlack), ColorParam("mid", kGrey), ColorParam("maxInput", kWhite),
                   ColorParam("minOutput", kBlack), ColorParam("maxOutput", kWhite)}),
        Algorithm(IMAGE_ALGORITHM_MONOCHROME, "MonoChrome",
                  {FloatParam("intensity", 1.0f, 0.0f, 2.0f), ColorParam("filterColor", 0x5080A0)}),
        Algorithm(IMAGE_ALGORITHM_OPACITY, "Opactiy", {}),
        Algorithm(IMAGE_ALGORITHM_RGB, "RGBFilter",
                  {FloatParam("red", 1.0f, 0.0f, 2.0f), FloatParam("green", 1.0f, 0.0f, 2.0f),
                   FloatParam("blue", 1.0f, 0.0f, 2.0f)}),
        Algorithm(IMAGE_ALGORITHM_PIXELLATEPOSITION, "PixellatePosition", {}),
        Algorithm(IMAGE_ALGORITHM_SATURATION, "Saturation", {FloatParam("saturation", 0.5f, 0.0f, 1.0f)}),
        Algorithm(
            IMAGE_ALGORITHM_WHITEBALANCE, "WhiteBallance",
            {FloatParam("temperature", 5000.0f, 1000.0f, 8000.0f), FloatParam("tint", 0.0f, -1.0f, 1.0f)}),
        Algorithm(IMAGE_ALGORITHM_BULGEDISTORTION, "BulgeDistortion",
                  {FloatParam("aspectRatio", 1.0f, 0.0f, 2.0f), FloatParam("radius", 0.5f, 0.0f, 1.0f),
                   FloatParam("scale", 1.0f, 0.0f, 2.0f)}),
        Algorithm(IMAGE_ALGORITHM_CROSSHATCH, "CrossHatch",
                  {FloatParam("crossHatchSpacing", 0.03f, 0.005f, 0.1f),
                   FloatParam("lineWidth", 0.003f, 0.00005f, 0.01f)}),
        Algorithm(IMAGE_ALGORITHM_HALFTONE, "HalfTone",
                  {FloatParam("fractionalWidthOfPixel", 1.0f, 0.0f, 2.0f),
                   FloatParam("aspectRatio", 1.0f, 0.0f, 2.0f), FloatParam("dotScaling", 1.0f, 0.0f, 2.0f)}),
    };
}

// The scan is linear and returns the first record with a matching id as a full copy. The copy
// includes current values, which here are the defaults.
int CImageFilterInfo::GetAlogorithmItem(ENUM_IMAGE_ALGORITHM id, _structAlgorithmItem& item) const {
    for (const _structAlgorithmItem& a : vectorAlgorithm) {
        if (a.nAlgorithm == id) {
            item = a;
            return 0;
        }
    }
    return -1;
}

// The comparison is exact and case-sensitive. For example, "Grayscale" returns
// IMAGE_ALGORITHM_GRAYSCALE and sets index to 1, while "grayscale" returns -1.
int CImageFilterInfo::GetAlgorithmFromName(const std::string& name, int& index) const {
    for (size_t i = 0; i < vectorAlgorithm.size(); ++i) {
        if (vectorAlgorithm[i].Name == name) {
            index = static_cast<int>(i);
            return vectorAlgorithm[i].nAlgorithm;
        }
    }
    return -1;
}

// The count includes opacity. For example, Haze at index 8 gives 3.
int CImageFilterInfo::GetParamCount(int index) const {
    const _structAlgorithmItem* item = GetItemAt(index);
    return item ? static_cast<int>(item->vectorParam.size()) : -1;
}

const _structAlgorithmItem* CImageFilterInfo::GetItemAt(int index) const {
    // Both negative indices and indices at or past GetCount() give nullptr, so callers only need a
    // null check.
    if (index < 0 || index >= GetCount()) return nullptr;
    return &vectorAlgorithm[static_cast<size_t>(index)];
}

// Only varValue is compared; the default, min and max are ignored.
bool IsUnivariableEqual(const UNI_VARIABLE& a, const UNI_VARIABLE& b) {
    if (a.nType != b.nType) return false;
    if (std::strcmp(a.szName, b.szName) != 0) return false;
    switch (a.nType) {
    case PARAM_TYPE_INT:
    case PARAM_TYPE_RGBA:
    case PARAM_TYPE_RGB:
        // INT values are compared through the uColor member of the union, that is, bit for bit.
        return a.varValue.uColor == b.varValue.uColor;
    case PARAM_TYPE_FLOAT: {
        const float diff = a.varValue.fValue - b.varValue.fValue;
        // The 1e-7 tolerance is absolute. 0.5 and 0.50000006 (difference about 6e-8) compare
        // equal, but near a temperature of 5000, where one float step is about 0.0005, only
        // identical floats match.
        return static_cast<double>(std::fabs(diff)) <= 1e-7;
    }
    default:
        FATAL_ASSERT(false);
    }
}

bool IsAlgorithmEqual(const _structAlgorithmItem& Alg1, const _structAlgorithmItem& Alg2) {
    // Ids are checked first, so records of different algorithms may have different parameter
    // counts without tripping the assert.
    if (Alg1.nAlgorithm != Alg2.nAlgorithm) return false;
    FATAL_ASSERT(Alg1.vectorParam.size() == Alg2.vectorParam.size());
    for (size_t i = 0; i < Alg1.vectorParam.size(); ++i) {
        if (!IsUnivariableEqual(Alg1.vectorParam[i], Alg2.vectorParam[i])) return false;
    }
    return true;
}

// ---- VLD_ catalogue queries: registry indices, "opacity" hidden ----

int VLD_GetSupportedCount() { return CImageFilterInfo::GetImageFilterInfoInstance()->GetCount(); }

// This is a second name for VLD_GetSupportedCount with the same result.
int VLD_GetAlgorithmSupportedCount() { return VLD_GetSupportedCount(); }

int VLD_GetAlgorithmName(int index, char* name) {
    const _structAlgorithmItem* item = CImageFilterInfo::GetImageFilterInfoInstance()->GetItemAt(index);
    // An index outside the catalogue returns -1 and leaves name as an empty string when a buffer
    // is given.
    if (!item) {
        if (name) name[0] = '\0';
        return -1;
    }
    // The whole name is copied with its terminator, so the buffer must hold Name.size() + 1 bytes.
    // A null buffer is allowed and only reports success.
    if (name) std::memcpy(name, item->Name.c_str(), item->Name.size() + 1);
    return 0;
}

int VLD_GetParamCount(int index) {
    const int count = CImageFilterInfo::GetImageFilterInfoInstance()->GetParamCount(index);
    // Opacity is subtracted from the count. For example, Negative gives 0 and Haze gives 2; a bad
    // index stays -1.
    return count < 0 ? -1 : count - 1;
}

int VLD_GetAlgorithmParamCount(int index) { return VLD_GetParamCount(index); }

UNI_VARIABLE VLD_GetParamInfo(int index, int paramIndex) {
    const _structAlgorithmItem* item = CImageFilterInfo::GetImageFilterInfoInstance()->GetItemAt(index);
    // The index is widened to long before adding 1, so paramIndex INT_MAX cannot overflow; it is
    // then rejected by the range check.
    const long hidden = static_cast<long>(paramIndex) + 1;
    if (!item || paramIndex < 0 || hidden >= static_cast<long>(item->vectorParam.size()))
        return UNI_VARIABLE{};
    return item->vectorParam[static_cast<size_t>(hidden)];
}

UNI_VARIABLE VLD_GetAlgorithmParamInfo(int index, int paramIndex) {
    return VLD_GetParamInfo(index, paramIndex);
}

int VLD_GetAlgorithmFromName(const char* name, int& index) {
    // A null name returns -1 and leaves index untouched, the same as an unknown name.
    if (!name) return -1;
    return CImageFilterInfo::GetImageFilterInfoInstance()->GetAlgorithmFromName(name, index);
}
