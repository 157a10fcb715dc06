// The table of the named filters: each name with its parameters (key and default, the defaults the
// filters have of their own) and the effect and reach it runs with the parameter values in key order.
#include "image_filter.h"

#include "filter_kernels.h"

#include <array>

namespace imaging {

// parameters fixes the key order; apply and reach get the current values as an array in that
// order, so v[1] of CIMotionBlur is inputAngle.
struct ImageFilter::Definition {
    std::string name;
    std::vector<std::pair<std::string, float>> parameters; // key, default
    void (*apply)(const cv::Mat& src, cv::Mat& dst, const float* values);
    int (*reach)(const float* values);
};

namespace {

using namespace detail;

// Colour filters read only the pixel itself, so no margin is needed.
int noReach(const float*) { return 0; }

// The effect is a template argument so that each instance is a plain function fitting apply; the
// values are ignored.
template <PhotoEffect effect> void applyPhotoEffect(const cv::Mat& src, cv::Mat& dst, const float*) {
    photoEffect(src, dst, effect);
}

// Built once on the first call (C++ makes that initialisation thread-safe) and never changed, so
// the Definition pointers that filters keep stay valid. The captureless lambdas convert to the
// function pointers, and their v[i] indices must follow each entry's parameter order.
const std::vector<ImageFilter::Definition>& definitions() {
    static const std::vector<ImageFilter::Definition> table = {
        {"CIDiscBlur",
         {{"inputRadius", 8}},
         [](auto& s, auto& d, auto v) { discBlur(s, d, v[0]); },
         [](auto v) { return discReach(v[0]); }},
        {"CIGaussianBlur",
         {{"inputRadius", 10}},
         [](auto& s, auto& d, auto v) { gaussianBlur(s, d, v[0]); },
         [](auto v) { return gaussianReach(v[0]); }},
        {"CIBoxBlur",
         {{"inputRadius", 10}},
         [](auto& s, auto& d, auto v) { boxBlur(s, d, v[0]); },
         [](auto v) { return boxReach(v[0]); }},
        {"CIMotionBlur",
         {{"inputRadius", 20}, {"inputAngle", 0}},
         [](auto& s, auto& d, auto v) { motionBlur(s, d, v[0], v[1]); },
         [](auto v) { return motionReach(v[0], v[1]); }},
        {"CIColorControls",
         {{"inputSaturation", 1}, {"inputBrightness", 0}, {"inputContrast", 1}},
         [](auto& s, auto& d, auto v) { colorControls(s, d, v[0], v[1], v[2]); },
         noReach},
        {"CIExposureAdjust",
         {{"inputEV", 0.5f}},
         [](auto& s, auto& d, auto v) { exposureAdjust(s, d, v[0]); },
         noReach},
        {"CIGammaAdjust",
         {{"inputPower", 0.75f}},
         [](auto& s, auto& d, auto v) { gammaAdjust(s, d, v[0]); },
         noReach},
        {"CIHueAdjust",
         {{"inputAngle", 0}},
         [](auto& s, auto& d, auto v) { hueAdjust(s, d, v[0]); },
         noReach},
        {"CIVibrance", {{"inputAmount", 0}}, [](auto& s, auto& d, auto v) { vibrance(s, d, v[0]); }, noReach},
        {"CIColorInvert", {}, [](auto& s, auto& d, auto) { colorInvert(s, d); }, noReach},
        {"CIColorPosterize",
         {{"inputLevels", 6}},
         [](auto& s, auto& d, auto v) { colorPosterize(s, d, v[0]); },
         noReach},
        {"CIPhotoEffectChrome", {}, applyPhotoEffect<PhotoEffect::Chrome>, noReach},
        {"CIPhotoEffectFade", {}, applyPhotoEffect<PhotoEffect::Fade>, noReach},
        {"CIPhotoEffectInstant", {}, applyPhotoEffect<PhotoEffect::Instant>, noReach},
        {"CIPhotoEffectMono", {}, applyPhotoEffect<PhotoEffect::Mono>, noReach},
        {"CIPhotoEffectProcess", {}, applyPhotoEffect<PhotoEffect::Process>, noReach},
        {"CIPhotoEffectTransfer", {}, applyPhotoEffect<PhotoEffect::Transfer>, noReach},
        {"CISepiaTone",
         {{"inputIntensity", 1}},
         [](auto& s, auto& d, auto v) { sepiaTone(s, d, v[0]); },
         noReach},
        {"CIVignette",
         {{"inputRadius", 1}, {"inputIntensity", 0}},
         [](auto& s, auto& d, auto v) { vignette(s, d, v[0], v[1]); },
         [](auto) { return kReachWholeImage; }},
    };
    return table;
}

} // namespace

// setDefaults sizes m_values to the parameter count, which indexOf, apply and reach rely on.
ImageFilter::ImageFilter(const Definition& definition) : m_definition(&definition) { setDefaults(); }

// Exact, case-sensitive match in table order; new is used rather than make_unique because the
// constructor is private.
std::unique_ptr<ImageFilter> ImageFilter::withName(std::string_view name) {
    for (const Definition& definition : definitions())
        if (definition.name == name) return std::unique_ptr<ImageFilter>(new ImageFilter(definition));
    return nullptr;
}

// In table order, the same order withName searches.
std::vector<std::string> ImageFilter::names() {
    std::vector<std::string> all;
    for (const Definition& definition : definitions()) all.push_back(definition.name);
    return all;
}

const std::string& ImageFilter::name() const { return m_definition->name; }

std::vector<std::string> ImageFilter::inputKeys() const {
    std::vector<std::string> keys;
    for (const auto& parameter : m_definition->parameters) keys.push_back(parameter.first);
    return keys;
}

// Cleared first so that m_values ends with exactly one value per parameter.
void ImageFilter::setDefaults() {
    m_values.clear();
    for (const auto& parameter : m_definition->parameters) m_values.push_back(parameter.second);
}

// Linear search over the definition's keys; -1 for an unknown key.
int ImageFilter::indexOf(std::string_view key) const {
    for (std::size_t i = 0; i < m_definition->parameters.size(); ++i)
        if (m_definition->parameters[i].first == key) return static_cast<int>(i);
    return -1;
}

bool ImageFilter::setValue(std::string_view key, float value) {
    const int i = indexOf(key);
    if (i < 0) return false;
    m_values[i] = value;
    return true;
}

// An unknown key reads as 0, the same as a parameter set to 0.
float ImageFilter::value(std::string_view key) const {
    const int i = indexOf(key);
    return i < 0 ? 0.0f : m_values[i];
}

float ImageFilter::defaultValue(std::string_view key) const {
    const int i = indexOf(key);
    return i < 0 ? 0.0f : m_definition->parameters[i].second;
}

FilterImage ImageFilter::outputImage() const {
    if (m_input.isNull()) return {};
    // Copies of the input and values are captured, so later setValue or setInputImage calls leave
    // this image unchanged; the extent is the input's, and apply runs only when the pixels are
    // first asked for.
    return FilterImage::deferred(m_input.size(), [input = m_input, values = m_values, d = m_definition] {
        cv::Mat out;
        d->apply(input.pixels(), out, values.data());
        return out;
    });
}

// Evaluated with the current values, such as gaussianReach of inputRadius for CIGaussianBlur;
// CIVignette always gives kReachWholeImage.
int ImageFilter::reach() const { return m_definition->reach(m_values.data()); }

} // namespace imaging
